#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

// One window per user data folder. The first start holds "pinbloom.lock" in
// the folder and listens on a local socket named after the folder; a later
// start hands its file to that window over the socket and ends. Two windows
// on one folder would overwrite each other's stores.
//
// What arrives on the socket is checked before it is handed on: one line of
// at most `MAX_REQUEST` bytes of UTF-8 with no control characters, either
// empty (only come to the front) or an absolute path, from a process of the
// same user. The path then goes through the import's own checks.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype MAX_REQUEST = 4096;

    explicit SingleInstance(const QString& data_dir, QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Start {
        First,      // this process holds the folder (or cannot lock it and runs alone)
        HandedOver, // the running window took the request
        NoAnswer,   // a window holds the folder but did not answer
    };
    // Takes the folder, or hands `file` (absolute, or empty) to the window
    // that holds it; `reply` then gets what that window answered.
    Start start(const QString& file, QString* reply = nullptr);

    // Sends the answer to the process that asked; a second call does nothing.
    using Answer = std::function<void(const QString& text)>;
    // In the first process: called for every request that passes the checks,
    // with its file (empty: only come to the front) and a way to answer.
    std::function<void(const QString& file, const Answer& answer)> on_request;

    // Where the socket is; named from a hash of the folder's canonical path.
    QString server_name() const { return server_name_; }

private:
    void listen();
    void take(QLocalSocket* socket);
    std::optional<QString> hand_over(const QString& file, bool* reached);

    QLockFile lock_;
    QString server_name_;
    QLocalServer* server_ = nullptr;
};

// The request line for `file`, and the check of one received line (without
// its newline): the file it names, or nothing when the line is refused.
QByteArray request_line(const QString& file);
std::optional<QString> parse_request(const QByteArray& line);
