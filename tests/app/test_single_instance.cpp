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
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <memory>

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
qint64 lock_holder(const QString& data_dir)
{
    QFile lock(data_dir + S("/pinbloom.lock"));
    return lock.open(QIODevice::ReadOnly) ? lock.readLine().trimmed().toLongLong() : 0;
}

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
        // A killed window leaves its socket, under a name no later run uses.
        QLocalServer::removeServer(SingleInstance(data_dir()).server_name());
    }
    QString data_dir() const { return home.filePath(S("data/Pinbloom")); }

    std::unique_ptr<QProcess> process(const QStringList& args) const
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(S("XDG_DATA_HOME"), home.filePath(S("data")));
        env.insert(S("QT_QPA_PLATFORM"), S("offscreen"));
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(home.path());
        p->start(S(PINBLOOM_APP), args);
        return p;
    }
    // A window that stays open, returned once it holds the folder.
    QProcess* open_window(const QStringList& args = {})
    {
        windows.push_back(process(args));
        QProcess* window = windows.back().get();
        if (!window->waitForStarted())
            return nullptr;
        QDeadlineTimer deadline(20000);
        while (lock_holder(data_dir()) != window->processId() && !deadline.hasExpired())
            QThread::msleep(20);
        return deadline.hasExpired() ? nullptr : window;
    }

    struct Ended {
        bool ended;
        int code;
        QString out;
        qint64 ms;
    };
    // A later start: it ends by itself once the window has its request.
    Ended second(const QStringList& args) const
    {
        QElapsedTimer clock;
        clock.start();
        const std::unique_ptr<QProcess> p = process(args);
        const bool ended = p->waitForFinished(30000);
        return {ended && p->exitStatus() == QProcess::NormalExit, p->exitCode(),
                QString::fromUtf8(p->readAllStandardOutput()).trimmed(), clock.elapsed()};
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
    void second_start_hands_over();
    void stale_lock_does_not_block_data();
    void stale_lock_does_not_block();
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
    QCOMPARE(window.feedback->text(), IMPORTED);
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
    QCOMPARE(reply, window.feedback->text());
    QVERIFY(window.feedback->text() != IMPORTED);
    QCOMPARE(window.look(), imported);
    QCOMPARE(window.document().history().size(), 1);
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
    QCOMPARE(window->state(), QProcess::Running);
    QCOMPARE(lock_holder(folder.data_dir()), window->processId());
}

void TestSingleInstance::stale_lock_does_not_block_data()
{
    QTest::addColumn<QString>("holder");
    QTest::newRow("crashed window") << S("crashed");
    QTest::newRow("window on another machine") << S("machine");
    QTest::newRow("id given to another window") << S("reused");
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
        QCOMPARE(socket.readAll(), QByteArray());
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
