/*
 * Forwards the session manager's commit request to the window, wrapped as a LogoutSession whose
 * three calls go straight to the manager.
 */
#include "logout.h"

#include "editor/editor_window.h"

#include <QGuiApplication>
#include <QSessionManager>

namespace {

class ManagedLogout final : public LogoutSession {
public:
    explicit ManagedLogout(QSessionManager& manager) : manager_(manager) {}
    bool allows_interaction() override { return manager_.allowsInteraction(); }
    void release() override { manager_.release(); }
    void cancel() override { manager_.cancel(); }

private:
    QSessionManager& manager_;
};

} // namespace

void serve_logout(QGuiApplication& app, EditorWindow& window)
{
    // Answered before the signal returns: the session goes on right after.
    QObject::connect(
        &app, &QGuiApplication::commitDataRequest, &window,
        [&window](QSessionManager& manager) {
            // Lives on the stack for this one call, so the window must not keep the reference once
            // commit_before_logout returns.
            ManagedLogout session(manager);
            window.commit_before_logout(session);
        },
        Qt::DirectConnection);
}
