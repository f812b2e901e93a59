#include "single_instance.h"
#include "window_requests.h"

#include "../editor/editor_fixture.h"
#include "recipe/json.h"
#include "recipe/look.h"
#include "recipe/look_file.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <memory>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#define S QStringLiteral

namespace {

const QString IMPORTED = S("已导入造型，可继续编辑");
const QString NOT_OURS = S("请选择本游戏 Vessa 版导出的参数文件");

// A look unlike the one a new window starts with, and a file that is not one.
void write_look_files(const QTemporaryDir& dir)
{
    QFile good(dir.filePath(S("good.json")));
    if (good.open(QIODevice::WriteOnly))
        good.write(json_text(recipe(Look{{S("style"), S("curl")}})));
    QFile junk(dir.filePath(S("junk.json")));
    if (junk.open(QIODevice::WriteOnly))
        junk.write(json_text(recipe(Look{{S("style"), S("nope")}})));
}

// The process id written in a lock file, 0 when there is none.
qint64 holder_of(const QString& lock_file)
{
    QFile lock(lock_file);
    return lock.open(QIODevice::ReadOnly) ? lock.readLine().trimmed().toLongLong() : 0;
}

qint64 lock_holder(const QString& data_dir)
{
    return holder_of(data_dir + S("/pinbloom.lock"));
}

qint64 server_holder(const QString& data_dir)
{
    return holder_of(SingleInstance(data_dir).server_name() + S(".lock"));
}

// Whether a window listens on `name` and greets a connection within `ms`.
bool greets(const QString& name, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(500) && socket.waitForReadyRead(int(deadline.remainingTime())))
            return socket.readAll() == "\n";
        QThread::msleep(50);
    }
    return false;
}

// A data folder in which no lock file can be made: a small file system
// filled to the last byte where mounting one is allowed (as root), else a
// folder this user may not write to. Whether it could be made is `ready`.
struct Unlockable {
    QString folder;
    bool mounted = false;
    bool ready = false;

    explicit Unlockable(const QString& path) : folder(path)
    {
        if (!QDir().mkpath(folder))
            return;
        if (::geteuid() == 0) {
            mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k") == 0;
            if (!mounted)
                return;
            QFile fill(folder + S("/fill"));
            if (!fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
                return;
            const QByteArray block(4096, 'x');
            while (fill.write(block) == block.size()) {
            }
            fill.close();
        } else if (!QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner)) {
            return;
        }
        // What the window will try: a lock file of a few dozen bytes.
        QLockFile probe(folder + S("/pinbloom.lock"));
        ready = !probe.tryLock(0);
    }
    ~Unlockable()
    {
        if (mounted)
            ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
        else
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

// Real `pinbloom` processes on one temporary data folder, headless.
struct Folder {
    QTemporaryDir home;
    std::vector<std::unique_ptr<QProcess>> windows;

    Folder() { write_look_files(home); }
    ~Folder()
    {
        for (const auto& w : windows) {
            w->kill();
            w->waitForFinished(5000);
        }
        // A killed window leaves its socket and server lock, under names no
        // later run uses.
        const QString name = SingleInstance(data_dir()).server_name();
        QLocalServer::removeServer(name);
        QFile::remove(name + S(".lock"));
    }
    QString data_dir() const { return home.filePath(S("data/Pinbloom")); }

    std::unique_ptr<QProcess> process(const QStringList& args, const QStringList& more_env = {}) const
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(S("XDG_DATA_HOME"), home.filePath(S("data")));
        env.insert(S("QT_QPA_PLATFORM"), S("offscreen"));
        for (const QString& pair : more_env)
            env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(home.path());
        p->start(S(PINBLOOM_APP), args);
        return p;
    }
    // A window that stays open, returned once it holds the folder and
    // greets later starts; null when it did not come up within `ms`.
    QProcess* open_window(const QStringList& args = {}, int ms = 20000)
    {
        windows.push_back(process(args));
        QProcess* window = windows.back().get();
        if (!window->waitForStarted())
            return nullptr;
        QDeadlineTimer deadline(ms);
        while (server_holder(data_dir()) != window->processId() && !deadline.hasExpired())
            QThread::msleep(20);
        if (deadline.hasExpired() || !greets(SingleInstance(data_dir()).server_name(), int(deadline.remainingTime())))
            return nullptr;
        return window;
    }

    struct Ended {
        bool ended;
        int code;
        QString out;
        QString err;
        qint64 ms;
    };
    // A later start: it ends by itself once the window has its request.
    Ended second(const QStringList& args, const QStringList& more_env = {}) const
    {
        QElapsedTimer clock;
        clock.start();
        const std::unique_ptr<QProcess> p = process(args, more_env);
        const bool ended = p->waitForFinished(30000);
        if (!ended) {
            p->kill();
            p->waitForFinished(5000);
        }
        return {ended && p->exitStatus() == QProcess::NormalExit, p->exitCode(),
                QString::fromUtf8(p->readAllStandardOutput()).trimmed(),
                QString::fromUtf8(p->readAllStandardError()).trimmed(), clock.elapsed()};
    }
};

// A later start made from another thread of this process, so that the
// window here goes on serving while it waits for the answer.
struct LaterStart {
    SingleInstance::Start result = SingleInstance::Start::NoAnswer;
    QString reply;
    std::unique_ptr<QThread> thread;

    LaterStart(const QString& data_dir, const QString& file)
    {
        thread.reset(QThread::create([this, data_dir, file] {
            SingleInstance instance(data_dir);
            result = instance.start(file, &reply);
        }));
        thread->start();
    }
    ~LaterStart() { thread->wait(); }
    bool done() const { return thread->isFinished(); }
};

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void requests_data();
    void requests();
    void folders_are_apart();
    void window_serves_requests();
    void close_question_holds_the_look_data();
    void close_question_holds_the_look();
    void second_start_hands_over();
    void stale_lock_does_not_block_data();
    void stale_lock_does_not_block();
    void locks_are_judged_at_once_data();
    void locks_are_judged_at_once();
    void one_window_when_no_lock_file_can_be_made();
    void frozen_window_is_not_waited_for();
    void hostile_requests_are_dropped();
};

void TestSingleInstance::requests_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("taken");
    const QByteArray longest = '/' + QByteArray(SingleInstance::MAX_REQUEST - 1, 'a');
    QTest::newRow("come to the front") << QByteArray() << true;
    QTest::newRow("absolute") << QByteArray("/home/me/look.json") << true;
    QTest::newRow("chinese") << QString(S("/图片/小花 (2).png")).toUtf8() << true;
    QTest::newRow("longest") << longest << true;
    QTest::newRow("too long") << longest + 'a' << false;
    QTest::newRow("relative") << QByteArray("look.json") << false;
    QTest::newRow("nul") << QByteArray("/tmp/a\0b", 8) << false;
    QTest::newRow("carriage return") << QByteArray("/tmp/a\r") << false;
    QTest::newRow("escape") << QByteArray("/tmp/\x1b[2J") << false;
    QTest::newRow("not utf-8") << QByteArray("/tmp/\xff\xfe") << false;
    QTest::newRow("cut utf-8") << QString(S("/图")).toUtf8().chopped(1) << false;
}

void TestSingleInstance::requests()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, taken);
    const std::optional<QString> file = parse_request(line);
    QCOMPARE(file.has_value(), taken);
    if (taken) {
        QCOMPARE(file->toUtf8(), line);
        QCOMPARE(request_line(*file), line + '\n');
    }
}

// Each data folder has its own lock and its own socket, whatever the path
// it is reached by; the socket's name stays short for a deep folder.
void TestSingleInstance::folders_are_apart()
{
    QTemporaryDir root;
    const QString a = root.filePath(S("a")), b = root.filePath(S("b/") + QString(150, QLatin1Char('x')));
    QVERIFY(QDir().mkpath(a) && QDir().mkpath(b));
    QVERIFY(QFile::link(a, root.filePath(S("link"))));
    SingleInstance first(a), other(b);
    QVERIFY(first.server_name() != other.server_name());
    QCOMPARE(SingleInstance(root.filePath(S("link"))).server_name(), first.server_name());
    QVERIFY(QFile::encodeName(other.server_name()).size() < 108);
    QCOMPARE(first.start(QString()), SingleInstance::Start::First);
    QCOMPARE(other.start(QString()), SingleInstance::Start::First);
}

// What the window does with a request: the same import as "pinbloom FILE"
// (its message, one history entry, nothing for a file that is not a look),
// and it comes to the front with or without a file.
void TestSingleInstance::window_serves_requests()
{
    DataDir data;
    QTemporaryDir files;
    write_look_files(files);
    EditorWindow window;
    window.show();
    QWidget other;
    other.show();
    SingleInstance instance(data.dir.path());
    QCOMPARE(instance.start(QString()), SingleInstance::Start::First);
    serve_requests(instance, window);

    QString reply;
    const auto ask = [&](const QString& file) {
        reply = S("no answer");
        other.activateWindow();
        QTRY_VERIFY(other.isActiveWindow());
        LaterStart later(data.dir.path(), file);
        QTRY_VERIFY_WITH_TIMEOUT(later.done(), 20000);
        QCOMPARE(later.result, SingleInstance::Start::HandedOver);
        QTRY_VERIFY(window.isActiveWindow());
        reply = later.reply;
    };
    const Look start = window.look();
    ask(QString());
    QCOMPARE(reply, QString());
    QCOMPARE(window.look(), start);
    QVERIFY(window.document().history().isEmpty());

    ask(files.filePath(S("good.json")));
    QCOMPARE(reply, IMPORTED);
    QCOMPARE(window.feedback_label()->text(), IMPORTED);
    QCOMPARE(window.look().value(S("style")).toString(), S("curl"));
    QCOMPARE(window.document().history().size(), 1);
    QCOMPARE(window.document().history().first(), start);

    const Look imported = window.look();
    ask(files.filePath(S("junk.json")));
    QCOMPARE(reply, NOT_OURS);
    // A name with a line break is never sent cut short as another file's.
    write_all(files.filePath(S("bob.json")), json_text(recipe(Look{{S("style"), S("bob")}})));
    ask(files.filePath(S("bob.json\n")) + files.filePath(S("x.json")));
    QCOMPARE(reply, MSG_UNREADABLE);
    ask(files.filePath(S("missing.json")));
    QCOMPARE(reply, window.feedback_label()->text());
    QVERIFY(window.feedback_label()->text() != IMPORTED);
    QCOMPARE(window.look(), imported);
    QCOMPARE(window.document().history().size(), 1);

    // The window does not greet while this thread waits (frozen, as far as
    // the later start can tell, and open for a while): the start gives up,
    // and the window, going on, does not import the file nobody waits for.
    QFile lock(instance.server_name() + S(".lock"));
    QVERIFY(lock.open(QIODevice::ReadWrite));
    QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    lock.close();
    {
        LaterStart frozen(data.dir.path(), files.filePath(S("bob.json")));
        frozen.thread->wait();
        QCOMPARE(frozen.result, SingleInstance::Start::NoAnswer);
    }
    // Served after the one given up on.
    ask(files.filePath(S("junk.json")));
    QCOMPARE(reply, NOT_OURS);
    QCOMPARE(window.look(), imported);
    QCOMPARE(window.document().history().size(), 1);
}

void TestSingleInstance::close_question_holds_the_look_data()
{
    QTest::addColumn<bool>("handed_over");
    QTest::addColumn<QString>("answer");
    QTest::newRow("handed over, then save") << true << S("保存");
    QTest::newRow("handed over, then cancel") << true << S("取消");
    QTest::newRow("read when asked, then save") << false << S("保存");
    QTest::newRow("read when asked, then cancel") << false << S("取消");
}

// While the close asks whether to save the look, a file handed over by a
// later start (or read when the question came up) does not replace that
// look: the start is told, "保存" saves the look the user was asked about,
// and after "取消" the window takes files again.
void TestSingleInstance::close_question_holds_the_look()
{
    QFETCH(bool, handed_over);
    QFETCH(QString, answer);
    const QString held = S("请先回答关闭前是否保存，这个文件没有导入");
    DataDir data;
    QTemporaryDir files;
    write_look_files(files);
    EditorWindow window;
    window.show();
    SingleInstance instance(data.dir.path());
    QCOMPARE(instance.start(QString()), SingleInstance::Start::First);
    serve_requests(instance, window);
    window.document().change(S("style"), S("bob"));
    const Look edited = window.look();

    if (!handed_over)
        window.import_look(files.filePath(S("good.json")));
    QVERIFY(!window.close());
    auto* box = window.findChild<QMessageBox*>(S("close_question"));
    QVERIFY(box);
    if (handed_over) {
        LaterStart later(data.dir.path(), files.filePath(S("good.json")));
        QTRY_VERIFY_WITH_TIMEOUT(later.done(), 20000);
        QCOMPARE(later.result, SingleInstance::Start::HandedOver);
        QCOMPARE(later.reply, held);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!window.importing(), 20000);
    }
    QCOMPARE(window.feedback_label()->text(), held);
    QCOMPARE(window.look(), edited);
    QVERIFY(window.document().history().size() == 1);

    QVERIFY(press(box, answer));
    wait_for_files(window);
    if (answer == S("保存")) {
        QTRY_VERIFY(!window.isVisible());
        EditorWindow again;
        QCOMPARE(again.look(), edited);
        return;
    }
    QVERIFY(window.isVisible());
    QCOMPARE(window.look(), edited);
    // Answered: files are taken again.
    LaterStart later(data.dir.path(), files.filePath(S("good.json")));
    QTRY_VERIFY_WITH_TIMEOUT(later.done(), 20000);
    QCOMPARE(later.reply, IMPORTED);
    QCOMPARE(window.look().value(S("style")).toString(), S("curl"));
}

void TestSingleInstance::second_start_hands_over()
{
    Folder folder;
    QProcess* window = folder.open_window();
    QVERIFY(window);
    // Without a file the later start only brings the window forward.
    const Folder::Ended plain = folder.second({});
    QVERIFY(plain.ended);
    QCOMPARE(plain.code, 0);
    QCOMPARE(plain.out, QString());
    QCOMPARE(window->state(), QProcess::Running);

    // The window imports the file and answers with the import's message.
    const Folder::Ended good = folder.second({folder.home.filePath(S("good.json"))});
    QVERIFY(good.ended);
    QCOMPARE(good.code, 0);
    QCOMPARE(good.out, IMPORTED);
    QVERIFY2(good.ms < 10000, qPrintable(QString::number(good.ms)));
    const Folder::Ended junk = folder.second({folder.home.filePath(S("junk.json"))});
    QCOMPARE(junk.code, 0);
    QCOMPARE(junk.out, NOT_OURS);
    // A relative name is the later start's, made absolute before it is sent.
    const Folder::Ended relative = folder.second({S("good.json")});
    QCOMPARE(relative.code, 0);
    QCOMPARE(relative.out, IMPORTED);
    // Started from another session's environment: the same window.
    QTemporaryDir runtime;
    const Folder::Ended elsewhere = folder.second(
        {folder.home.filePath(S("junk.json"))}, {S("XDG_RUNTIME_DIR=") + runtime.path(), S("TMPDIR=") + runtime.path()});
    QVERIFY(elsewhere.ended);
    QCOMPARE(elsewhere.code, 0);
    QCOMPARE(elsewhere.out, NOT_OURS);
    QCOMPARE(window->state(), QProcess::Running);
    QCOMPARE(lock_holder(folder.data_dir()), window->processId());
}

void TestSingleInstance::stale_lock_does_not_block_data()
{
    QTest::addColumn<QString>("holder");
    QTest::newRow("crashed window") << S("crashed");
    QTest::newRow("window on another machine") << S("machine");
    QTest::newRow("id given to another window") << S("reused");
    QTest::newRow("garbage") << S("garbage");
}

// A lock no window answers for never keeps the app from starting: the next
// start is the window, imports its own file, and the start after it reaches it.
void TestSingleInstance::stale_lock_does_not_block()
{
    QFETCH(QString, holder);
    Folder folder;
    Folder elsewhere;
    QVERIFY(QDir().mkpath(folder.data_dir()));
    QFile lock(folder.data_dir() + S("/pinbloom.lock"));
    QProcess* other = nullptr;
    if (holder == QLatin1String("crashed")) {
        QProcess* crashed = folder.open_window();
        QVERIFY(crashed);
        const QString socket = SingleInstance(folder.data_dir()).server_name();
        if (QDir::isAbsolutePath(socket))
            QTRY_VERIFY(QFile::exists(socket));
        const qint64 pid = crashed->processId();
        crashed->kill();
        QVERIFY(crashed->waitForFinished(10000));
        // What the crash left: the lock file, and the socket where it listened.
        QCOMPARE(lock_holder(folder.data_dir()), pid);
        if (QDir::isAbsolutePath(socket))
            QVERIFY(QFile::exists(socket));
    } else if (holder == QLatin1String("machine")) {
        // Qt cannot tell whether a process on another machine still runs.
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(QCoreApplication::applicationPid()) +
                   "\npinbloom\nelsewhere\n0123456789abcdef0123456789abcdef\nnot-this-boot\n");
        lock.close();
    } else if (holder == QLatin1String("garbage")) {
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write("\x89\x01 not a lock at all \xff\n\n");
        lock.close();
    } else {
        // A live pinbloom, on a folder of its own, under the id in the lock.
        other = elsewhere.open_window();
        QVERIFY(other);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(other->processId()) + "\npinbloom\n" + QSysInfo::machineHostName().toUtf8() +
                   '\n' + QSysInfo::machineUniqueId() + '\n' + QSysInfo::bootUniqueId() + '\n');
        lock.close();
    }

    QProcess* next = folder.open_window({folder.home.filePath(S("junk.json"))});
    QVERIFY(next);
    const Folder::Ended handed = folder.second({folder.home.filePath(S("good.json"))});
    QVERIFY(handed.ended);
    QCOMPARE(handed.code, 0);
    QCOMPARE(handed.out, IMPORTED);
    QCOMPARE(next->state(), QProcess::Running);
    if (other) {
        QCOMPARE(other->state(), QProcess::Running);
        QCOMPARE(lock_holder(elsewhere.data_dir()), other->processId());
    }
}

void TestSingleInstance::locks_are_judged_at_once_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("held");
    QTest::addColumn<int>("start");
    const int first = int(SingleInstance::Start::First);
    const QByteArray here = QSysInfo::machineHostName().toUtf8();
    // An id no process has (above the kernel's limit).
    const QByteArray dead = "4194305\npinbloom\n" + here + "\n";
    QTest::newRow("data lock: garbage") << S("data") << QByteArray("\x89PNG\r\n\x1a\n\xff\xfe") << false << first;
    QTest::newRow("data lock: empty") << S("data") << QByteArray() << false << first;
    QTest::newRow("data lock: gone process") << S("data") << dead << false << first;
    QTest::newRow("data lock: another machine") << S("data") << QByteArray("1\npinbloom\nelsewhere\n") << false << first;
    QTest::newRow("server lock: garbage") << S("server") << QByteArray("garbage\n") << false << first;
    QTest::newRow("server lock: gone process") << S("server") << dead << false << first;
    // Held open by a live process that no socket here reaches: a window on
    // another machine that shares the folder. No second window.
    QTest::newRow("data lock: held") << S("data") << QByteArray() << true << int(SingleInstance::Start::NoAnswer);
}

// A lock file nobody holds open is taken over at once whatever it holds; one
// held open is not. Either way the start does not sit waiting on it.
void TestSingleInstance::locks_are_judged_at_once()
{
    QFETCH(QString, which);
    QFETCH(QByteArray, content);
    QFETCH(bool, held);
    QFETCH(int, start);
    QTemporaryDir data;
    QVERIFY(QDir().mkpath(SingleInstance::private_folder()));
    SingleInstance probe(data.path());
    const QString path = which == QLatin1String("data") ? data.filePath(S("pinbloom.lock"))
                                                        : probe.server_name() + S(".lock");
    QLockFile holder(path);
    if (held) {
        QVERIFY(holder.tryLock(0));
    } else {
        write_all(path, content);
        // A crashed window's socket beside its lock.
        if (which == QLatin1String("server")) {
            write_all(probe.server_name(), QByteArray());
        }
    }
    QElapsedTimer clock;
    clock.start();
    SingleInstance instance(data.path());
    QCOMPARE(int(instance.start(QString())), start);
    // Far below what a start used to wait on such a lock (10 s and more).
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    const bool first = start == int(SingleInstance::Start::First);
    QCOMPARE(instance.holds_data_lock(), first);
    QCOMPARE(instance.holds_server_lock(), first);
    if (first)
        QCOMPARE(lock_holder(data.path()), QCoreApplication::applicationPid());
    else
        QVERIFY(holder.isLocked());
}

// A data folder that takes no lock file (full, read only) still has one
// window: the server lock decides, and the later start hands its file over.
// When the server lock cannot be made either, no window opens at all.
void TestSingleInstance::one_window_when_no_lock_file_can_be_made()
{
    Folder folder;
    Unlockable full(folder.data_dir());
    if (!full.ready)
        QSKIP("no folder here refuses a lock file");
    {
        // Neither lock: a server folder that is a file.
        const QString blocked = folder.home.filePath(S("not-a-folder"));
        write_all(blocked, "x");
        SingleInstance neither(folder.data_dir(), blocked);
        QCOMPARE(neither.start(QString()), SingleInstance::Start::Unguarded);
        QVERIFY(!neither.holds_data_lock() && !neither.holds_server_lock());
    }
    QProcess* window = folder.open_window();
    QVERIFY(window);
    QCOMPARE(lock_holder(folder.data_dir()), 0);
    QCOMPARE(server_holder(folder.data_dir()), window->processId());
    for (const QString& file : {S("good.json"), S("junk.json")}) {
        const Folder::Ended later = folder.second({folder.home.filePath(file)});
        QVERIFY(later.ended);
        QCOMPARE(later.code, 0);
        QCOMPARE(later.out, file == QLatin1String("good.json") ? IMPORTED : NOT_OURS);
    }
    QCOMPARE(window->state(), QProcess::Running);
    QCOMPARE(server_holder(folder.data_dir()), window->processId());
}

// A window that holds the folder and listens but never answers (stopped):
// a later start gives up within seconds, says so and opens nothing, and the
// window, let go again, does not act on the request nobody waits for.
void TestSingleInstance::frozen_window_is_not_waited_for()
{
    Folder folder;
    QProcess* window = folder.open_window();
    QVERIFY(window);
    // Open for a while, no longer starting up.
    QFile lock(SingleInstance(folder.data_dir()).server_name() + S(".lock"));
    QVERIFY(lock.open(QIODevice::ReadWrite));
    QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    lock.close();
    const pid_t pid = pid_t(window->processId());
    QCOMPARE(::kill(pid, SIGSTOP), 0);
    const Folder::Ended later = folder.second({folder.home.filePath(S("good.json"))});
    QCOMPARE(::kill(pid, SIGCONT), 0);
    QVERIFY(later.ended);
    QCOMPARE(later.code, 1);
    QCOMPARE(later.out, QString());
    QCOMPARE(later.err.split(QLatin1Char('\n')).last(), S("Pinbloom 已经打开，但没有回应"));
    QVERIFY2(later.ms < 20000, qPrintable(QString::number(later.ms)));
    QCOMPARE(window->state(), QProcess::Running);
    QCOMPARE(lock_holder(folder.data_dir()), window->processId());
    // Awake again, it serves the next start.
    const Folder::Ended again = folder.second({folder.home.filePath(S("junk.json"))});
    QCOMPARE(again.code, 0);
    QCOMPARE(again.out, NOT_OURS);
}

void TestSingleInstance::hostile_requests_are_dropped()
{
    Folder folder;
    QProcess* window = folder.open_window();
    QVERIFY(window);
    QCOMPARE(folder.second({}).code, 0);
    const QString name = SingleInstance(folder.data_dir()).server_name();
    const QList<QByteArray> hostile = {
        QByteArray(64 * 1024, 'x'),              // never a line, far over the limit
        QByteArray("good.json\n"),               // not absolute
        QByteArray("/tmp/\x01\x02\n"),           // control characters
        QByteArray("/tmp/\xc3\x28.json\n"),      // not UTF-8
    };
    for (const QByteArray& bytes : hostile) {
        QLocalSocket socket;
        socket.connectToServer(name);
        QVERIFY(socket.waitForConnected(5000));
        socket.write(bytes);
        socket.flush();
        // Dropped without an answer, well before the wait for an import.
        QElapsedTimer clock;
        clock.start();
        QVERIFY(socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(10000));
        QVERIFY(clock.elapsed() < 10000);
        // Nothing but the greeting every connection gets.
        QCOMPARE(socket.readAll(), QByteArray("\n"));
    }
    // A sender that connects and says nothing is dropped too.
    QLocalSocket silent;
    silent.connectToServer(name);
    QVERIFY(silent.waitForConnected(5000));
    QVERIFY(silent.waitForDisconnected(15000));
    // The window still takes proper requests.
    QCOMPARE(folder.second({folder.home.filePath(S("good.json"))}).out, IMPORTED);
    QCOMPARE(window->state(), QProcess::Running);
}

QTEST_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
