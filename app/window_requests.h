#pragma once

#include "single_instance.h"

class EditorWindow;

// Lets the window serve what later starts on its data folder ask: it comes
// to the front, imports a file as "pinbloom FILE" does (one reader, its
// messages, one history entry), and answers with the message the import
// showed, or with nothing when no file came.
void serve_requests(SingleInstance& instance, EditorWindow& window);
