#include "recipe/paths.h"
#include "recipe/store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#define S QStringLiteral

namespace {
QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
// Runs `work` as a user the file permissions hold for: root passes every
// permission check, so there it runs in a child process as "nobody".
bool as_ordinary_user(const std::function<bool()>& work)
{
    if (::geteuid() != 0)
        return work();
    const pid_t child = ::fork();
    if (child == 0) {
        const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
        ::_exit(dropped && work() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

} // namespace

class TestStore : public QObject {
    Q_OBJECT
private slots:
    void safe_store_replaces_whole_file();
    void safe_store_failure_keeps_old_file();
    void atomic_write_reports_open_failure();
    void atomic_write_in_place_where_no_file_may_be_made();
    void read_limit();
    void read_refuses_special_files_data();
    void read_refuses_special_files();
    void data_dir_follows_xdg();
};

void TestStore::safe_store_replaces_whole_file()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(S("activities.json"));
    QVERIFY(safe_store(path, "{\"a\":1}"));
    QVERIFY(safe_store(path, "{}"));
    QCOMPARE(read(path), QByteArray("{}"));
    QVERIFY(!QFile::exists(path + S(".tmp")));
}

void TestStore::safe_store_failure_keeps_old_file()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(S("store.json"));
    QVERIFY(safe_store(path, "[1]"));
    // A directory where the temporary file must go: the write cannot start.
    QVERIFY(QDir(dir.path()).mkdir(S("store.json.tmp")));
    QVERIFY(!safe_store(path, "[2]"));
    QCOMPARE(read(path), QByteArray("[1]"));
    // The rename cannot replace a directory target.
    QVERIFY(QDir(dir.path()).rmdir(S("store.json.tmp")));
    const QString blocked = dir.filePath(S("blocked"));
    QVERIFY(QDir(dir.path()).mkdir(S("blocked")));
    QVERIFY(QDir(blocked).mkdir(S("child")));
    QVERIFY(!safe_store(blocked, "[3]"));
    QVERIFY(!QFile::exists(blocked + S(".tmp")));
}

void TestStore::atomic_write_reports_open_failure()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(S("oc-look.json"));
    QCOMPARE(write_file_atomic(path, "first"), WriteResult::Ok);
    QCOMPARE(write_file_atomic(path, "second"), WriteResult::Ok);
    QCOMPARE(read(path), QByteArray("second"));
    QCOMPARE(write_file_atomic(dir.filePath(S("no/such/dir/x.json")), "x"), WriteResult::OpenFailed);
    QCOMPARE(read(path), QByteArray("second"));
}

void TestStore::atomic_write_in_place_where_no_file_may_be_made()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(S("hair-swatches.json"));
    QCOMPARE(write_file_atomic(path, "[\"#111111\"]"), WriteResult::Ok);
    // The folder may be read and entered but not written; the file may be written.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0555) == 0);
    const QString fresh = dir.filePath(S("new.json"));
    const bool ok = as_ordinary_user([&] {
        return write_file_atomic(path, "[\"#222222\"]") == WriteResult::Ok &&
               write_file_atomic(fresh, "[]") == WriteResult::OpenFailed;
    });
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0700) == 0);
    QVERIFY(ok);
    QCOMPARE(read(path), QByteArray("[\"#222222\"]"));
    QVERIFY(!QFile::exists(fresh));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{S("hair-swatches.json")});
}

void TestStore::read_limit()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(S("f"));
    QCOMPARE(write_file_atomic(path, QByteArray(100, 'a')), WriteResult::Ok);
    ReadResult r = read_file_limited(path, 100);
    QVERIFY(r.ok);
    QCOMPARE(r.bytes.size(), 100);
    r = read_file_limited(path, 99);
    QVERIFY(!r.ok && r.too_large && r.bytes.isEmpty());
    r = read_file_limited(dir.filePath(S("missing")), 100);
    QVERIFY(!r.ok && !r.too_large);
    // A limit far above the file's size costs nothing and reads it whole.
    r = read_file_limited(path, 1LL << 40);
    QVERIFY(r.ok);
    QCOMPARE(r.bytes, QByteArray(100, 'a'));
}

void TestStore::read_refuses_special_files_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("fifo") << S("fifo");
    QTest::newRow("directory") << S("directory");
    QTest::newRow("socket") << S("socket");
    QTest::newRow("device") << S("device");
    QTest::newRow("link to a fifo") << S("link");
}

void TestStore::read_refuses_special_files()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(S("oc-look.json"));
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    if (kind == S("fifo")) {
        QVERIFY(::mkfifo(name.constData(), 0600) == 0);
    } else if (kind == S("directory")) {
        QVERIFY(QDir(dir.path()).mkdir(S("oc-look.json")));
    } else if (kind == S("socket")) {
        fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        QVERIFY(size_t(name.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        QVERIFY(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
    } else if (kind == S("device")) {
        QVERIFY(QFile::link(S("/dev/zero"), path));
    } else {
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath(S("fifo"))).constData(), 0600) == 0);
        QVERIFY(QFile::link(dir.filePath(S("fifo")), path));
    }
    // A FIFO without a writer would block here for ever, a device never end.
    const ReadResult r = read_file_limited(path, 1LL << 30);
    if (fd >= 0)
        ::close(fd);
    QVERIFY(!r.ok);
    QVERIFY(!r.too_large);
    QVERIFY(r.bytes.isEmpty());
}

void TestStore::data_dir_follows_xdg()
{
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    QCoreApplication::setApplicationName(S("Pinbloom"));
    QCoreApplication::setOrganizationName(QString());
    QCOMPARE(data_dir(), dir.filePath(S("Pinbloom")));
    QVERIFY(QFileInfo(data_dir()).isDir());
    set_data_dir(dir.filePath(S("elsewhere")));
    QCOMPARE(data_path(S("oc-look.json")), dir.filePath(S("elsewhere/oc-look.json")));
    set_data_dir(QString());
}

QTEST_GUILESS_MAIN(TestStore)
#include "test_store.moc"
