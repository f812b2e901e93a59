#include "single_instance.h"

#include "recipe/look_file.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>
#ifdef Q_OS_LINUX
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// A sender has this long to finish its line, and a request this long for its answer.
constexpr int REQUEST_MS = 5000;
constexpr int ANSWER_MS = 60000;
// How long a later start tries to reach a window that holds the lock but is
// still starting, or is just ending, before it takes a lock that no window
// behind it answers for.
constexpr int REACH_MS = 10000;

QString socket_name(const QString& data_dir)
{
    QString folder = QFileInfo(data_dir).canonicalFilePath();
    if (folder.isEmpty())
        folder = QFileInfo(data_dir).absoluteFilePath();
    const QString name = QStringLiteral("pinbloom-") +
        QString::fromLatin1(QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
    // The user's runtime folder is private to them, so no other user can
    // take the name first. A socket path holds at most 107 bytes.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QString full = QDir(runtime).filePath(name);
    if (!runtime.isEmpty() && QFile::encodeName(full).size() < 100)
        return full;
    // In the temporary folder; the socket is still the user's alone.
    return name;
}

// The other end of a local socket runs as this user. Together with the
// socket's own permissions this keeps other users' processes out both ways.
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

SingleInstance::SingleInstance(const QString& data_dir, QObject* parent)
    : QObject(parent), lock_(QDir(data_dir).filePath(QStringLiteral("pinbloom.lock"))),
      server_name_(socket_name(data_dir))
{
    // The window holds the lock for as long as it runs; only a lock whose
    // process is gone is stale.
    lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Start SingleInstance::start(const QString& file, QString* reply)
{
    // A name no request can carry (a line break in it, far too long) is not
    // sent cut short as another file's: the window only comes to the front,
    // and the answer is the import's for a file it cannot read.
    const bool sendable = parse_request(request_line(file).chopped(1)).has_value();
    const QDeadlineTimer deadline(REACH_MS);
    bool reached = false;
    for (;;) {
        if (lock_.tryLock(0)) {
            listen();
            return Start::First;
        }
        // A folder that takes no lock file (read only, full) cannot be
        // shared either, so the window runs on its own.
        if (lock_.error() != QLockFile::LockFailedError)
            return Start::First;
        if (const std::optional<QString> answer = hand_over(sendable ? file : QString(), &reached)) {
            if (reply)
                *reply = sendable ? *answer : MSG_UNREADABLE;
            return Start::HandedOver;
        }
        if (deadline.hasExpired())
            break;
        QThread::msleep(100);
    }
    // The lock's holder never took a connection on the folder's socket, which
    // a window, even a busy one, does from its first moment: it is a window
    // on another machine that shares the folder, whose lock Qt cannot judge,
    // or a process that was given a crashed window's id. Its lock is stale.
    if (!reached && lock_.removeStaleLockFile() && lock_.tryLock(0)) {
        listen();
        return Start::First;
    }
    return Start::NoAnswer;
}

std::optional<QString> SingleInstance::hand_over(const QString& file, bool* reached)
{
    QLocalSocket socket;
    socket.connectToServer(server_name_);
    if (!socket.waitForConnected(1000) || !same_user(socket))
        return std::nullopt;
    *reached = true;
    socket.write(request_line(file));
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(REQUEST_MS))
            return std::nullopt;
    // The window answers once it has dealt with the request (an import
    // answers with its message), then closes.
    QByteArray answer;
    const QDeadlineTimer deadline(ANSWER_MS);
    while (!answer.contains('\n') && answer.size() <= MAX_REQUEST && !deadline.hasExpired()) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
        answer += socket.read(MAX_REQUEST + 1 - answer.size());
    }
    const qsizetype end = answer.indexOf('\n');
    if (end >= 0)
        return QString::fromUtf8(answer.left(end));
    // Closed without an answer: the window was ending, and the request is
    // made again, to the next holder of the folder or by this start itself.
    if (socket.state() != QLocalSocket::ConnectedState)
        return std::nullopt;
    // Still connected: a window that is busy for now reads the request
    // when it gets to it.
    return QString();
}

void SingleInstance::listen()
{
    server_ = new QLocalServer(this);
    // The socket file itself is reachable by this user alone.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // Only the lock's holder gets here, so a socket left in the way is a
    // crashed window's.
    QLocalServer::removeServer(server_name_);
    if (!server_->listen(server_name_))
        return;
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection())
            take(socket);
    });
}

void SingleInstance::take(QLocalSocket* socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!same_user(*socket)) {
        socket->abort();
        socket->deleteLater();
        return;
    }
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
