#pragma once

class EditorWindow;
class QGuiApplication;

// Lets a desktop logout ask about unsaved changes as closing does, through
// the session manager's commit request.
void serve_logout(QGuiApplication& app, EditorWindow& window);
