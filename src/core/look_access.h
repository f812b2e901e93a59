#pragma once

#include "recipe/look.h"

#include <functional>

// How the panels and their models reach the editor's look without the
// editor's widgets.
// A deep copy of the editor's current look.
using LookReader = std::function<Look()>;
// Makes a look current in the editor.
// False when the editor refused the look and kept its own.
using LookWriter = std::function<bool(const Look&)>;
