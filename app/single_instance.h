#pragma once

#include <QDeadlineTimer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

// One window per user data folder. Two windows on one folder would overwrite
// each other's stores.
//
// On this machine the folder belongs to whoever holds its server lock, in a
// folder of this user's alone (`private_folder`), where it also listens on
// the folder's local socket; a later start hands its file to that window over
// the socket and ends. "pinbloom.lock" in the data folder is held too, where
// it can be made (a full or read-only disk cannot take it), for a window on
// another machine that shares the folder. Neither lock waits on its holder:
// a lock file that no live process holds open is taken over at once, whatever
// it says.
//
// The window greets every connection at once, before the start sends its
// request, so a start beside a window that does not greet (frozen, stopped)
// gives up after a few seconds with nothing sent, and the window never acts
// on a request its sender stopped waiting for.
//
// What arrives on the socket is checked before it is handed on: one line of
// at most `MAX_REQUEST` bytes of UTF-8 with no control characters, either
// empty (only come to the front) or an absolute path, from a process of the
// same user. The path then goes through the import's own checks.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype MAX_REQUEST = 4096;

    // The folder, readable and writable by this user alone, that holds the
    // server locks and sockets of all data folders: "pinbloom-<uid>" in
    // /tmp, the same for every start of this user whatever its environment.
    static QString private_folder();

    // `server_folder` is private_folder() except in tests.
    explicit SingleInstance(const QString& data_dir, const QString& server_folder = private_folder());
    ~SingleInstance() override;

    enum class Start {
        First,      // this process holds the folder
        HandedOver, // the running window took the request
        NoAnswer,   // a window holds the folder but did not answer
        Unguarded,  // neither lock can be made: no window may open
    };
    // Takes the folder, or hands `file` (absolute, or empty) to the window
    // that holds it; `reply` then gets what that window answered.
    Start start(const QString& file, QString* reply = nullptr);

    // Sends the answer to the process that asked; a second call does nothing.
    using Answer = std::function<void(const QString& text)>;
    // In the first process: called for every request that passes the checks,
    // with its file (empty: only come to the front) and a way to answer.
    std::function<void(const QString& file, const Answer& answer)> on_request;
    // Once the window is closing: later starts wait for the locks rather than
    // send requests no window will serve. The locks are held to the end.
    void stop_listening();

    // Where the socket is: in the server folder, named from a hash of the
    // data folder's canonical path.
    QString server_name() const { return server_name_; }
    // Whether this process holds "pinbloom.lock" and the server lock.
    bool holds_data_lock() const { return data_lock_.isLocked(); }
    bool holds_server_lock() const { return server_lock_.isLocked(); }

private:
    enum class Reach { Nobody, Answered, Silent };
    Reach hand_over(const QString& file, const QDeadlineTimer& deadline, QString* answer) const;
    bool take_data_lock();
    void listen();
    void take(QLocalSocket* socket);

    QString server_folder_;
    QString server_name_;
    QLockFile data_lock_;
    QLockFile server_lock_;
    QLocalServer* server_ = nullptr;
};

// The request line for `file`, and the check of one received line (without
// its newline): the file it names, or nothing when the line is refused.
QByteArray request_line(const QString& file);
std::optional<QString> parse_request(const QByteArray& line);
