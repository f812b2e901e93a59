#include "single_instance.h"

#include "recipe/look_file.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <memory>
#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A sender has this long to send its line once greeted, and a request this
// long for its answer.
constexpr int REQUEST_MS = 5000;
constexpr int ANSWER_MS = 60000;
// How long a later start waits for the window to greet it, or, when the
// holder of the server lock does not listen, for it to begin or to end.
constexpr qint64 PATIENCE_MS = 3000;
// A window that has only just taken the folder is still building itself
// before it greets anyone; it is given until this long after it took it.
constexpr qint64 STARTING_MS = 10000;

// The greeting and the answers are lines of at most MAX_REQUEST bytes.
constexpr char GREETING[] = "\n";

// The folder the server lock and socket live in, made if need be. Used only
// when it is this user's own directory (not a link) that nobody else can
// enter, so no other user can listen in our place or reach our socket.
bool make_private(const QString& folder)
{
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    return (info.st_mode & 077) == 0 || ::chmod(path.constData(), 0700) == 0;
#else
    return QDir().mkpath(folder);
#endif
}

QString socket_name(const QString& data_dir, const QString& server_folder)
{
    QString folder = QFileInfo(data_dir).canonicalFilePath();
    if (folder.isEmpty())
        folder = QFileInfo(data_dir).absoluteFilePath();
    return QDir(server_folder).filePath(
        QString::fromLatin1(QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(32)));
}

// The other end of a local socket runs as this user. Together with the
// private folder this keeps other users' processes out both ways.
bool same_user(const QLocalSocket& socket)
{
#ifdef Q_OS_LINUX
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == ::geteuid();
#else
    Q_UNUSED(socket);
    return true;
#endif
}

// Takes the next line (without its newline) out of `buffer`, reading more
// from `socket` until `deadline`; false when none came whole in time.
bool next_line(QLocalSocket& socket, QByteArray& buffer, const QDeadlineTimer& deadline, QByteArray* line)
{
    for (;;) {
        const qsizetype end = buffer.indexOf('\n');
        if (end >= 0) {
            *line = buffer.left(end);
            buffer.remove(0, end + 1);
            return true;
        }
        if (buffer.size() > SingleInstance::MAX_REQUEST || deadline.hasExpired())
            return false;
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1))))
            return false;
        buffer += socket.read(SingleInstance::MAX_REQUEST + 1 - buffer.size());
    }
}

} // namespace

QByteArray request_line(const QString& file)
{
    return file.toUtf8() + '\n';
}

std::optional<QString> parse_request(const QByteArray& line)
{
    if (line.size() > SingleInstance::MAX_REQUEST)
        return std::nullopt;
    // Kept exactly as sent: a leading byte order mark is not dropped, and a
    // sequence cut off at the end is an error.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = utf8(line);
    if (utf8.hasError())
        return std::nullopt;
    for (const char32_t c : text.toUcs4())
        if (QChar::category(c) == QChar::Other_Control)
            return std::nullopt;
    if (!text.isEmpty() && !QDir::isAbsolutePath(text))
        return std::nullopt;
    return text;
}

QString SingleInstance::private_folder()
{
#ifdef Q_OS_UNIX
    // Not the runtime or temporary folder of the environment: two starts of
    // one user meet here whatever their XDG_RUNTIME_DIR or TMPDIR.
    return QStringLiteral("/tmp/pinbloom-%1").arg(::geteuid());
#else
    return QDir(QDir::tempPath()).filePath(QStringLiteral("pinbloom-") + qEnvironmentVariable("USERNAME"));
#endif
}

SingleInstance::SingleInstance(const QString& data_dir, const QString& server_folder)
    : server_folder_(server_folder), server_name_(socket_name(data_dir, server_folder)),
      data_lock_(QDir(data_dir).filePath(QStringLiteral("pinbloom.lock"))),
      server_lock_(server_name_ + QStringLiteral(".lock"))
{
    // A window holds its locks for as long as it runs: no age makes one stale.
    data_lock_.setStaleLockTime(0);
    server_lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Start SingleInstance::start(const QString& file, QString* reply)
{
    // A name no request can carry (a line break in it, far too long) is not
    // sent cut short as another file's: the window only comes to the front,
    // and the answer is the import's for a file it cannot read.
    const bool sendable = parse_request(request_line(file).chopped(1)).has_value();
    bool serving = false;
    if (make_private(server_folder_)) {
        std::optional<QDeadlineTimer> deadline;
        for (;;) {
            if (server_lock_.tryLock(0)) {
                serving = true;
                break;
            }
            // Cannot be made (the folder is full): the data lock alone decides.
            if (server_lock_.error() != QLockFile::LockFailedError)
                break;
            if (!deadline) {
                // The lock file was made when its window took the folder.
                const qint64 age = QFileInfo(server_lock_.fileName()).lastModified().msecsTo(QDateTime::currentDateTime());
                deadline = QDeadlineTimer(std::max(PATIENCE_MS, STARTING_MS - std::max<qint64>(age, 0)));
            }
            QString answer;
            switch (hand_over(sendable ? file : QString(), *deadline, &answer)) {
            case Reach::Answered:
                if (reply)
                    *reply = sendable ? answer : MSG_UNREADABLE;
                return Start::HandedOver;
            case Reach::Silent: return Start::NoAnswer;
            case Reach::Nobody: break;
            }
            // Nobody listens. A lock file no process holds open any more is a
            // crashed window's; otherwise its window is starting or ending.
            if (server_lock_.removeStaleLockFile())
                continue;
            if (deadline->hasExpired())
                return Start::NoAnswer;
            QThread::msleep(50);
        }
    }
    if (!take_data_lock() && data_lock_.error() == QLockFile::LockFailedError) {
        // Held open by a live process that this machine's windows cannot
        // reach: a window on another machine that shares the folder, or,
        // when the server lock cannot be made here either, one on this one.
        if (serving)
            server_lock_.unlock();
        return Start::NoAnswer;
    }
    if (!serving && !data_lock_.isLocked())
        return Start::Unguarded;
    if (serving)
        listen();
    return Start::First;
}

bool SingleInstance::take_data_lock()
{
    if (data_lock_.tryLock(0))
        return true;
    // Qt takes over the lock of a process that is gone; a lock file that no
    // process holds open (garbage in it, another machine's name, an id given
    // to another process since) is stale too, and taken over at once.
    return data_lock_.error() == QLockFile::LockFailedError && data_lock_.removeStaleLockFile() &&
        data_lock_.tryLock(0);
}

SingleInstance::Reach SingleInstance::hand_over(const QString& file, const QDeadlineTimer& deadline,
                                                QString* answer) const
{
    QLocalSocket socket;
    socket.connectToServer(server_name_);
    if (!socket.waitForConnected(int(std::clamp<qint64>(deadline.remainingTime(), 1, 1000))) || !same_user(socket))
        return Reach::Nobody;
    const auto silent_or_gone = [&socket] {
        // Closed on us: the window was ending, and the request is made again,
        // to the next holder of the folder or by this start itself.
        return socket.state() == QLocalSocket::ConnectedState ? Reach::Silent : Reach::Nobody;
    };
    QByteArray buffer, line;
    if (!next_line(socket, buffer, deadline, &line))
        return silent_or_gone();
    socket.write(request_line(file));
    const QDeadlineTimer sent(REQUEST_MS);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(int(std::max<qint64>(sent.remainingTime(), 1))))
            return silent_or_gone();
    // The window answers once it has dealt with the request (an import
    // answers with its message), then closes.
    if (!next_line(socket, buffer, QDeadlineTimer(ANSWER_MS), &line))
        return silent_or_gone();
    *answer = QString::fromUtf8(line);
    return Reach::Answered;
}

void SingleInstance::listen()
{
    server_ = new QLocalServer(this);
    // The socket file itself is reachable by this user alone, as its folder is.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // Only the server lock's holder gets here, so a socket left in the way is
    // a crashed window's.
    QLocalServer::removeServer(server_name_);
    if (!server_->listen(server_name_))
        return;
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection())
            take(socket);
    });
}

void SingleInstance::stop_listening()
{
    if (server_)
        server_->close();
}

void SingleInstance::take(QLocalSocket* socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!same_user(*socket)) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // This window is here and serving: the start may send its request.
    socket->write(GREETING);
    // Never more than one request line is held, whatever is sent.
    socket->setReadBufferSize(MAX_REQUEST + 1);
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    timer->start(REQUEST_MS);
    auto line = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket, line, timer] {
        if (line->contains('\n'))
            return;
        *line += socket->read(MAX_REQUEST + 1 - line->size());
        const qsizetype end = line->indexOf('\n');
        if (end < 0) {
            if (line->size() > MAX_REQUEST)
                timer->start(0);
            return;
        }
        const std::optional<QString> file = parse_request(line->left(end));
        if (!file) {
            timer->start(0);
            return;
        }
        timer->start(ANSWER_MS);
        const Answer answer = [to = QPointer<QLocalSocket>(socket), sent = std::make_shared<bool>(false)](
                                  const QString& text) {
            if (*sent || !to)
                return;
            *sent = true;
            QString one_line = text;
            one_line.replace(QLatin1Char('\n'), QLatin1Char(' '));
            to->write(one_line.toUtf8() + '\n');
            to->disconnectFromServer();
        };
        if (on_request)
            on_request(*file, answer);
        else
            answer(QString());
    });
}
