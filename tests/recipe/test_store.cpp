#include "recipe/paths.h"
#include "recipe/store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#define S QStringLiteral

namespace {
QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
} // namespace

class TestStore : public QObject {
    Q_OBJECT
private slots:
    void safe_store_replaces_whole_file();
    void safe_store_failure_keeps_old_file();
    void atomic_write_reports_open_failure();
    void read_limit();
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
