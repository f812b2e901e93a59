/*
 * Tests how the program's files are written, copied aside and read back, and how text is limited
 * by characters. The writers are held to one rule under a full disk, a folder that refuses new
 * files, links, special files and a kill halfway: the old content or the new is there whole, and
 * no temporary file stays behind after a failure they can report. Cases that need lowered rights
 * or limits run in a forked child, whose exit status carries the answer back. The last tests cover
 * counting characters, trimming typed text and choosing the data folder.
 */
#include "recipe/new_file.h"
#include "recipe/paths.h"
#include "recipe/store.h"
#include "recipe/text_limit.h"
#include "store_fixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#define S QStringLiteral

namespace {
QByteArray read(const QString& path)
{
    QFile f(path);
    // The marker text keeps a missing file apart from an empty one; a test on links compares with
    // it directly.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
// Starts `work` in a child process, as a user the file permissions hold
// for: root passes every permission check, so there the child runs as
// "nobody". The child's exit status is 0 when `work` returned true.
pid_t start_child(const std::function<bool()>& work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        // The group is changed before the user, because a process that has given up root may no
        // longer change its group. If either change fails the work is not run, and the child
        // reports failure.
        const bool dropped = ::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0);
        ::_exit(dropped && work() ? 0 : 1);
    }
    return child;
}

bool finished_well(pid_t child)
{
    int status = 0;
    // A failed fork gives -1, which waitpid would take as "whichever child", so it is sorted out
    // first. A child ended by a signal counts as a failure too.
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// The child works on a copy of the memory. What `work` stores in captured variables is lost, and
// the returned bool is the one thing that comes back.
bool in_child(const std::function<bool()>& work)
{
    return finished_well(start_child(work));
}

// Without root the work runs in this process, with root in a child. A caller must therefore rely
// on the result and not on variables changed inside.
bool as_ordinary_user(const std::function<bool()>& work)
{
    return ::geteuid() != 0 ? work() : in_child(work);
}

// Lets the child's user into the test's folder, writing new files in it
// or not; undone by the destructor, so the folder can be removed.
struct FolderMode {
    QByteArray name;
    // Mode 0555 lets users list and enter the folder but not create, rename or remove names in it.
    // A file inside with mode 0666 can still be opened for writing, which is the case these tests
    // need.
    FolderMode(const QTemporaryDir& dir, bool takes_new_files) : name(QFile::encodeName(dir.path()))
    {
        ::chmod(name.constData(), takes_new_files ? 0777 : 0555);
    }
    // The owner needs write permission again before QTemporaryDir can delete the entries.
    ~FolderMode() { ::chmod(name.constData(), 0700); }
};

// A file any user may read and write.
void write_shared(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
    f.close();
    // The mode is set afterwards, since the process's umask may take bits away when the file is
    // created.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);
}

// Makes writes past `bytes` fail as on a full disk: the write stops short
// with an error instead of the process being ended.
void limit_file_size(rlim_t bytes)
{
    // By default this signal ends the process. Ignored, it leaves write() to return an error, as a
    // full disk does.
    std::signal(SIGXFSZ, SIG_IGN);
    // The hard limit is lowered as well, and an ordinary process cannot raise it again. Call this
    // in a child, as both tests that use it do.
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileWrite write_named(const QString& name)
{
    // A name other than "replace_file" gives write_chosen_file, without an error.
    return name == QStringLiteral("replace_file") ? replace_file : write_chosen_file;
}

// Puts a FIFO, folder, socket or device (as a link to one) at `path`; a
// socket's handle goes to `socket_fd`, for the caller to close.
bool make_special(const QString& kind, const QString& path, int& socket_fd)
{
    const QByteArray name = QFile::encodeName(path);
    if (kind == S("fifo"))
        return ::mkfifo(name.constData(), 0600) == 0;
    if (kind == S("directory"))
        return QDir().mkdir(path);
    if (kind == S("socket")) {
        socket_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The path and its closing zero must fit into sun_path. The structure starts out zeroed,
        // so the bytes behind the copied name already end it.
        if (socket_fd < 0 || size_t(name.size()) >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        return ::bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    // Creating a device node takes root, while a link to an existing one does not.
    if (kind == S("device"))
        return QFile::link(S("/dev/zero"), path);
    // Other kinds get a FIFO named "fifo" in the same folder and a link to it at `path`. The test
    // that waits on the FIFO relies on that name.
    const QString fifo = QFileInfo(path).dir().filePath(S("fifo"));
    return ::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0 && QFile::link(fifo, path);
}

// The kind of file at `path`, links not followed.
mode_t kind_of(const QString& path)
{
    struct stat st {};
    // Nothing at `path` gives 0, which is no valid kind of file, so comparing with 0 checks that a
    // name is free.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

} // namespace

class TestStore : public QObject {
    Q_OBJECT
private slots:
    void safe_store_replaces_whole_file();
    void safe_store_failure_keeps_old_file();
    void writes_report_open_failure_data();
    void writes_report_open_failure();
    void folder_without_new_files_keeps_its_files();
    void full_disk_keeps_the_old_file_data();
    void full_disk_keeps_the_old_file();
    void temporary_name_taken_by_a_link_data();
    void temporary_name_taken_by_a_link();
    void linked_file_keeps_its_link_data();
    void linked_file_keeps_its_link();
    void write_past_a_size_limit_keeps_the_old_file_data();
    void write_past_a_size_limit_keeps_the_old_file();
    void killed_store_write_leaves_a_whole_file_data();
    void killed_store_write_leaves_a_whole_file();
    void unreadable_file_is_copied_beside_it_data();
    void unreadable_file_is_copied_beside_it();
    void failed_copy_leaves_nothing_data();
    void failed_copy_leaves_nothing();
    void first_save_over_an_unreadable_store_keeps_it();
    void read_limit();
    void new_files_racing_for_a_name_all_land();
    void special_files_are_never_opened_data();
    void special_files_are_never_opened();
    void characters_are_counted_data();
    void characters_are_counted();
    void typing_keeps_what_fits_data();
    void typing_keeps_what_fits();
    void data_dir_follows_xdg();
};

void TestStore::safe_store_replaces_whole_file()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(S("activities.json"));
    QVERIFY(safe_store(path, "{\"a\":1}"));
    // The second content is shorter than the first, so bytes left over from the old file would
    // show.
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
    // The temporary file had been written by the time the rename failed, and must be cleaned up
    // then too.
    QVERIFY(!QFile::exists(blocked + S(".tmp")));
}

void TestStore::writes_report_open_failure_data()
{
    QTest::addColumn<QString>("write");
    QTest::newRow("replace_file") << S("replace_file");
    QTest::newRow("write_chosen_file") << S("write_chosen_file");
}

void TestStore::writes_report_open_failure()
{
    QFETCH(QString, write);
    const FileWrite how = write_named(write);
    QTemporaryDir dir;
    const QString path = dir.filePath(S("oc-look.json"));
    QCOMPARE(how(path, "first"), WriteResult::Ok);
    QCOMPARE(how(path, "second"), WriteResult::Ok);
    QCOMPARE(read(path), QByteArray("second"));
    QCOMPARE(how(dir.filePath(S("no/such/dir/x.json")), "x"), WriteResult::OpenFailed);
    QCOMPARE(read(path), QByteArray("second"));
    // The exact listing also shows that neither the two good writes nor the failed one left a
    // temporary file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{S("oc-look.json")});
}

void TestStore::folder_without_new_files_keeps_its_files()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(S("hair-swatches.json"));
    write_shared(path, "[\"#111111\",\"#333333\"]");
    const QString fresh = dir.filePath(S("new.json"));
    // The folder may be read and entered but not written; the file may be
    // written. Neither a store nor a chosen file is cut open in place: a
    // kill halfway would leave neither the old content nor the new.
    bool ok = false;
    {
        // The mode ends with this block, so the checks below run with the folder open to its owner
        // again, even if one of them fails and returns.
        const FolderMode mode(dir, false);
        // An existing file that cannot be replaced gives FolderRefused, while a new name in the
        // same folder gives OpenFailed.
        ok = as_ordinary_user([&] {
            return replace_file(path, "[\"#222222\"]") == WriteResult::FolderRefused &&
                   write_chosen_file(path, "[\"#222222\"]") == WriteResult::FolderRefused &&
                   !safe_store(path, "[\"#222222\"]") &&
                   write_chosen_file(fresh, "[]") == WriteResult::OpenFailed;
        });
    }
    QVERIFY(ok);
    QCOMPARE(read(path), QByteArray("[\"#111111\",\"#333333\"]"));
    QVERIFY(!QFile::exists(fresh));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{S("hair-swatches.json")});
}

namespace {
// Each way the app writes a file, by name: true when it wrote `bytes` at
// `path` (or, for a new file, beside it).
bool write_by(const QString& how, const QString& path, const QByteArray& bytes)
{
    if (how == S("safe_store"))
        return safe_store(path, bytes);
    // This writer picks the name itself, so `path` serves just to name the folder. It returns the
    // new file's path, or an empty string on failure.
    if (how == S("write_new_file"))
        return !write_new_file(QFileInfo(path).path(), bytes, [](int n) { return S("photo-%1.png").arg(n); })
                    .isEmpty();
    return write_named(how)(path, bytes) == WriteResult::Ok;
}
} // namespace

void TestStore::full_disk_keeps_the_old_file_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("size");
    // Content held in a writer's buffer until the close, and content past it.
    for (const char* how : {"safe_store", "replace_file", "write_chosen_file", "write_new_file"})
        for (const int size : {76, 200 * 1024})
            QTest::addRow("%s, %d bytes", how, size) << QString::fromLatin1(how) << size;
}

void TestStore::full_disk_keeps_the_old_file()
{
    QFETCH(QString, how);
    QFETCH(int, size);
    // The size of this file system is what makes the writes fail, so the test is skipped where it
    // cannot be mounted.
    FullDisk disk;
    if (!disk.mounted())
        QSKIP("mounting a small file system needs root");
    const QString path = disk.file(S("oc-look.json"));
    const QByteArray old = "{\"format\":\"oc-vessa\"}";
    // The old file has to be stored while there is still room; the disk is filled after that.
    QVERIFY(safe_store(path, old));
    QVERIFY(disk.fill());
    const QByteArray next(size, 'n');
    QVERIFY(!write_by(how, path, next));
    QCOMPARE(read(path), old);
    // The failed write must not leave a partial file, which would go on taking up space on the
    // full disk.
    QCOMPARE(disk.entries(), QStringList{S("oc-look.json")});
    // With room again the same write goes through.
    disk.empty();
    QVERIFY(write_by(how, path, next));
    // The new file gets number 0 although an attempt failed before, which shows that the failed
    // attempt did not keep the name.
    QCOMPARE(read(how == S("write_new_file") ? disk.file(S("photo-0.png")) : path), next);
}

void TestStore::temporary_name_taken_by_a_link_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("dangling");
    for (const char* how : {"safe_store", "replace_file"}) {
        QTest::addRow("%s, link to a file", how) << QString::fromLatin1(how) << false;
        QTest::addRow("%s, link to no file", how) << QString::fromLatin1(how) << true;
    }
}

void TestStore::temporary_name_taken_by_a_link()
{
    QFETCH(QString, how);
    QFETCH(bool, dangling);
    QTemporaryDir dir;
    const QString path = dir.filePath(S("activities.json"));
    const QString victim = dir.filePath(S("victim"));
    QVERIFY(safe_store(path, "{}"));
    if (!dangling)
        write_shared(victim, "keep me");
    // A writer that opened the temporary name and followed the link would overwrite the victim, or
    // create it where the link leads nowhere.
    QVERIFY(QFile::link(victim, path + S(".tmp")));
    QVERIFY(write_by(how, path, "{\"best\":1}"));
    QCOMPARE(read(path), QByteArray("{\"best\":1}"));
    QCOMPARE(read(victim), dangling ? QByteArray("<missing>") : QByteArray("keep me"));
    // Renaming the link itself over the target would leave a link here, so the kind is checked
    // besides the content.
    QCOMPARE(kind_of(path), mode_t(S_IFREG));
    QCOMPARE(kind_of(path + S(".tmp")), mode_t(0));
}

void TestStore::linked_file_keeps_its_link_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("relative");
    for (const char* how : {"safe_store", "replace_file", "write_chosen_file"}) {
        QTest::addRow("%s, absolute link", how) << QString::fromLatin1(how) << false;
        QTest::addRow("%s, relative link", how) << QString::fromLatin1(how) << true;
    }
}

void TestStore::linked_file_keeps_its_link()
{
    QFETCH(QString, how);
    QFETCH(bool, relative);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(S("real")));
    const QString target = dir.filePath(S("real/gifts.json"));
    write_shared(target, "{}");
    // 0640 differs from both the 0666 set before and the usual 0644 of a new file, so the later
    // check shows that the old mode was carried over.
    QVERIFY(::chmod(QFile::encodeName(target).constData(), 0640) == 0);
    const QString path = dir.filePath(S("oc-gifts-profiles.json"));
    // A relative link is resolved from the folder it lies in, not from the current one; a writer
    // that uses the link's text as it stands would miss the target.
    QVERIFY(QFile::link(relative ? S("real/gifts.json") : target, path));
    QVERIFY(write_by(how, path, "{\"stock\":{}}"));
    QCOMPARE(kind_of(path), mode_t(S_IFLNK));
    QCOMPARE(read(target), QByteArray("{\"stock\":{}}"));
    // The User flags speak of the user running the test, who owns the file here, so they repeat
    // the owner's rights.
    QCOMPARE(QFile::permissions(target),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser |
                 QFileDevice::ReadGroup);
    // Both folders are listed, hidden names included: a temporary file could have stayed beside
    // the link or beside the file it leads to.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{S("oc-gifts-profiles.json"), S("real")}));
    QCOMPARE(QDir(dir.filePath(S("real"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{S("gifts.json")});
}

void TestStore::write_past_a_size_limit_keeps_the_old_file_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<bool>("new_files");
    QTest::newRow("store") << S("replace_file") << true;
    QTest::newRow("store, folder without new files") << S("replace_file") << false;
    QTest::newRow("chosen file") << S("write_chosen_file") << true;
    QTest::newRow("chosen file, folder without new files") << S("write_chosen_file") << false;
}

void TestStore::write_past_a_size_limit_keeps_the_old_file()
{
    QFETCH(QString, write);
    QFETCH(bool, new_files);
    const FileWrite how = write_named(write);
    QTemporaryDir dir;
    const QString path = dir.filePath(S("oc-look.json"));
    // The old 3000 bytes lie below the limit of 8192 and the new 65536 above it. A file
    // overwritten in place would end up holding 8192 new bytes.
    const QByteArray old(3000, 'o');
    write_shared(path, old);
    bool failed = false;
    {
        const FolderMode mode(dir, new_files);
        // A child is used even without root, because the lowered limit would stay with the test
        // program.
        failed = in_child([&] {
            limit_file_size(8192);
            return how(path, QByteArray(64 * 1024, 'n')) != WriteResult::Ok;
        });
    }
    QVERIFY(failed);
    QCOMPARE(read(path), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{S("oc-look.json")});
}

void TestStore::killed_store_write_leaves_a_whole_file_data()
{
    QTest::addColumn<bool>("new_files");
    QTest::newRow("folder takes new files") << true;
    QTest::newRow("folder without new files") << false;
}

void TestStore::killed_store_write_leaves_a_whole_file()
{
    QFETCH(bool, new_files);
    QTemporaryDir dir;
    const QString path = dir.filePath(S("oc-look.json"));
    const QByteArray old(1 << 20, 'o');
    // 64 MiB keep the writer busy long enough to be stopped midway; the old file is 1 MiB, so
    // either content can be told by its size.
    const QByteArray next(64 << 20, 'n');
    write_shared(path, old);
    // The child sends one byte just before it starts to write, so the wait below is measured from
    // there and not from the fork.
    int ready[2];
    QVERIFY(::pipe(ready) == 0);
    {
        const FolderMode mode(dir, new_files);
        const pid_t child = start_child([&] {
            ::close(ready[0]);
            const char go = 1;
            const bool told = ::write(ready[1], &go, 1) == 1;
            return told && replace_file(path, next) != WriteResult::Ok;
        });
        QVERIFY(child > 0);
        ::close(ready[1]);
        char go = 0;
        // The parent has closed its own write end, so if the child dies before sending, this read
        // returns 0 and the test fails instead of hanging.
        QCOMPARE(::read(ready[0], &go, 1), ssize_t(1));
        ::close(ready[0]);
        // Well inside the time the write takes.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::kill(child, SIGKILL);
        int status = 0;
        // The child must be gone before the file is read, or it could still be changing it.
        QCOMPARE(::waitpid(child, &status, 0), child);
    }
    const QByteArray now = read(path);
    // Both results are right: the kill may come before the new file is in place or after it.
    QVERIFY2(now == old || now == next, qPrintable(S("%1 bytes left").arg(now.size())));
}

void TestStore::unreadable_file_is_copied_beside_it_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("not JSON") << QByteArray("{\"book\":[");
    QTest::newRow("empty") << QByteArray();
    // 3 MiB and 7 bytes make the last read a short one, where a copy loop could drop the tail or
    // write too much.
    QTest::newRow("larger than one read") << QByteArray((3 << 20) + 7, 'x');
}

void TestStore::unreadable_file_is_copied_beside_it()
{
    QFETCH(QByteArray, text);
    QTemporaryDir dir;
    const QString path = dir.filePath(S("activities.json"));
    QCOMPARE(replace_file(path, text), WriteResult::Ok);
    // The name carries the time in seconds and, where that is taken, a number:
    // activities.json.1700000000.unreadable, then activities.json.1700000000-2.unreadable.
    const QRegularExpression named(S("^activities\\.json\\.(\\d+)(-\\d+)?\\.unreadable$"));

    const QString first = keep_unreadable(path);
    const QRegularExpressionMatch match = named.match(QFileInfo(first).fileName());
    QVERIFY2(match.hasMatch(), qPrintable(first));
    QCOMPARE(QFileInfo(first).dir(), QDir(dir.path()));
    QVERIFY(std::abs(match.captured(1).toLongLong() - QDateTime::currentSecsSinceEpoch()) < 60);
    QCOMPARE(read(first), text);
    QCOMPARE(read(path), text);

    // A name already taken is never written over: the next copy takes a
    // number, whichever second it is made in.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Three seconds are taken in advance, so the copy meets a used name even if the clock moves on
    // in between.
    for (qint64 t = now; t < now + 3; ++t)
        write_shared(S("%1.%2.unreadable").arg(path).arg(t), "taken");
    const QString second = keep_unreadable(path);
    QVERIFY2(QFileInfo(second).fileName().endsWith(S("-2.unreadable")), qPrintable(second));
    QVERIFY(named.match(QFileInfo(second).fileName()).hasMatch());
    QCOMPARE(read(second), text);
    for (qint64 t = now; t < now + 3; ++t)
        QCOMPARE(read(S("%1.%2.unreadable").arg(path).arg(t)), QByteArray("taken"));

    // With nothing to copy the result is an empty path, the same sign as for a failed copy.
    QVERIFY(keep_unreadable(dir.filePath(S("missing.json"))).isEmpty());
}

void TestStore::failed_copy_leaves_nothing_data()
{
    QTest::addColumn<bool>("new_files");
    QTest::addColumn<rlim_t>("size_limit");
    QTest::newRow("folder without new files") << false << rlim_t(RLIM_INFINITY);
    // The file is 256 KiB, so the copy breaks off after the first 64 KiB and the part already
    // written has to be removed.
    QTest::newRow("disk full halfway") << true << rlim_t(64 * 1024);
}

void TestStore::failed_copy_leaves_nothing()
{
    QFETCH(bool, new_files);
    QFETCH(rlim_t, size_limit);
    QTemporaryDir dir;
    const QString path = dir.filePath(S("oc-gifts-profiles.json"));
    const QByteArray text(256 * 1024, 'u');
    write_shared(path, text);
    bool refused = false;
    {
        const FolderMode mode(dir, new_files);
        refused = in_child([&] {
            // RLIM_INFINITY marks the row where the folder is what refuses the copy, so no limit
            // is set.
            if (size_limit != RLIM_INFINITY)
                limit_file_size(size_limit);
            return keep_unreadable(path).isEmpty();
        });
    }
    QVERIFY(refused);
    QCOMPARE(read(path), text);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{S("oc-gifts-profiles.json")});
}

void TestStore::first_save_over_an_unreadable_store_keeps_it()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(S("oc-gifts-profiles.json"));
    write_shared(path, "{\"stock\":");
    const auto copies = [&] { return QDir(dir.path()).entryList({S("*.unreadable")}); };

    // Where no copy can be made the store is not replaced.
    bool unreadable = true;
    // A folder at the temporary name makes the save fail later on, at a point where the copy has
    // already been made.
    QVERIFY(QDir(dir.path()).mkdir(S("oc-gifts-profiles.json.tmp")));
    bool kept = false;
    {
        const FolderMode mode(dir, false);
        kept = as_ordinary_user([&] {
            // The flag is local because the work may run in a child. It has to stay true: without
            // a copy the next save must try again.
            bool flag = true;
            return !safe_store_keeping_unreadable(path, "{}", flag) && flag;
        });
    }
    QVERIFY(kept);
    QCOMPARE(read(path), QByteArray("{\"stock\":"));
    QVERIFY(copies().isEmpty());

    // A copy made, a save that then fails: the file stays and the copy is
    // not made twice.
    QVERIFY(!safe_store_keeping_unreadable(path, "{}", unreadable));
    // The flag drops as soon as the copy exists, although the save failed. It records whether a
    // copy is still owed, not whether the store was written.
    QVERIFY(!unreadable);
    QCOMPARE(copies().size(), 1);
    QCOMPARE(read(path), QByteArray("{\"stock\":"));
    QVERIFY(QDir(dir.path()).rmdir(S("oc-gifts-profiles.json.tmp")));
    QVERIFY(safe_store_keeping_unreadable(path, "{}", unreadable));
    QVERIFY(safe_store_keeping_unreadable(path, "{\"total\":1}", unreadable));
    QCOMPARE(read(path), QByteArray("{\"total\":1}"));
    // Four calls with the same flag, and still a single copy, which holds the damaged text from
    // before the first save.
    QCOMPARE(copies().size(), 1);
    QCOMPARE(read(dir.filePath(copies().constFirst())), QByteArray("{\"stock\":"));

    // A readable store is saved without a copy.
    bool readable = false;
    QVERIFY(safe_store_keeping_unreadable(path, "{}", readable));
    QCOMPARE(copies().size(), 1);
}

void TestStore::new_files_racing_for_a_name_all_land()
{
    // Writers that meet at the same first free name: the one that loses a
    // rename takes the next name rather than failing.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    constexpr int WRITERS = 6, EACH = 15;
    // The checks of Qt Test return from the function they stand in, so the threads count failures
    // here and the main thread checks the sum.
    std::atomic<int> failed{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < WRITERS; ++w)
        writers.emplace_back([&, w] {
            // Each file holds its own number, w * 15 + i, from 0 up to 5 * 15 + 14 = 89. As many
            // different contents as files means that no writer replaced another's file.
            for (int i = 0; i < EACH; ++i)
                if (write_new_file(dir.path(), QByteArray::number(w * EACH + i),
                                   [](int n) { return QStringLiteral("photo-%1.png").arg(n); }, 1000)
                        .isEmpty())
                    ++failed;
        });
    for (std::thread& t : writers)
        t.join();
    QCOMPARE(failed.load(), 0);
    QSet<QByteArray> contents;
    // Hidden files are listed too, so a temporary file with a leading dot would spoil the count.
    const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    for (const QString& f : files)
        contents.insert(read(dir.filePath(f)));
    QCOMPARE(files.size(), WRITERS * EACH);
    QCOMPARE(contents.size(), WRITERS * EACH);
}

void TestStore::read_limit()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(S("f"));
    QCOMPARE(replace_file(path, QByteArray(100, 'a')), WriteResult::Ok);
    ReadResult r = read_file_limited(path, 100);
    QVERIFY(r.ok);
    QCOMPARE(r.bytes.size(), 100);
    // The limit is inclusive: 100 bytes pass at 100 and are refused at 99, with nothing handed
    // over rather than the first 99.
    r = read_file_limited(path, 99);
    QVERIFY(!r.ok && r.too_large && r.bytes.isEmpty());
    r = read_file_limited(dir.filePath(S("missing")), 100);
    // too_large stays false for a missing file, which lets a caller tell the two refusals apart.
    QVERIFY(!r.ok && !r.too_large);
    // A limit far above the file's size costs nothing and reads it whole.
    r = read_file_limited(path, 1LL << 40);
    QVERIFY(r.ok);
    QCOMPARE(r.bytes, QByteArray(100, 'a'));
}

void TestStore::special_files_are_never_opened_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("fifo") << S("fifo");
    QTest::newRow("directory") << S("directory");
    QTest::newRow("socket") << S("socket");
    QTest::newRow("device") << S("device");
    QTest::newRow("link to a fifo") << S("link");
}

void TestStore::special_files_are_never_opened()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(S("activities.json"));
    // Stays -1 unless the row makes a socket; its handle is then closed once the calls are done.
    int fd = -1;
    QVERIFY(make_special(kind, path, fd));
    const auto entries = [&] {
        // QDir lists FIFOs, sockets and devices just when System is asked for; without it they
        // would be missing from both lists.
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    };
    const QStringList before = entries();
    const mode_t was = kind_of(path);
    ReadResult r;
    bool copied = false, kept = false;
    WriteResult store = WriteResult::Ok, chosen = WriteResult::Ok;
    {
        // A FIFO without a writer would block an open for ever, a device
        // never end.
        const FifoGuard guard(kind == S("link") ? dir.filePath(S("fifo")) : path);
        r = read_file_limited(path, 1LL << 30);
        copied = !keep_unreadable(path).isEmpty();
        bool unreadable = true;
        // The save must be refused with the flag still set, since nothing could be copied aside.
        kept = !safe_store_keeping_unreadable(path, "{}", unreadable) && unreadable;
        store = replace_file(path, "{}");
        chosen = write_chosen_file(path, "{}");
        QVERIFY2(!guard.rescued(), "a FIFO was opened and waited on");
    }
    if (fd >= 0)
        ::close(fd);
    QVERIFY(!r.ok);
    QVERIFY(!r.too_large);
    QVERIFY(r.bytes.isEmpty());
    QVERIFY(!copied);
    QVERIFY(kept);
    QCOMPARE(store, WriteResult::OpenFailed);
    QCOMPARE(chosen, WriteResult::OpenFailed);
    // A rename could have put a regular file in place of the special one without opening it, so
    // the kind is compared as well.
    QCOMPARE(kind_of(path), was);
    QCOMPARE(entries(), before);
}

void TestStore::characters_are_counted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("kept");
    const QString grin = S("😀");
    QTest::newRow("ASCII") << S("Pinbloom gallery") << 8 << 16 << S("Pinbloom");
    QTest::newRow("CJK") << S("作品名称很长很长") << 4 << 8 << S("作品名称");
    // Each emoji is two UTF-16 units, so the text is 40 units long but counts as 20 characters,
    // and the 16 that are kept take 32 units.
    QTest::newRow("emoji") << grin.repeated(20) << 16 << 20 << grin.repeated(16);
    QTest::newRow("emoji within the limit") << grin.repeated(20) << 32 << 20 << grin.repeated(20);
    QTest::newRow("mixed, cut after an emoji") << S("a😀b作") << 2 << 4 << S("a😀");
    // The half pair is built from a QChar, because a string literal cannot spell it.
    QTest::newRow("a lone surrogate is one character")
        << QString(QChar(0xd83d)) + S("xy") << 2 << 3 << QString(QChar(0xd83d)) + S("x");
    QTest::newRow("empty") << QString() << 5 << 0 << QString();
}

void TestStore::characters_are_counted()
{
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(int, count);
    QFETCH(QString, kept);
    QCOMPARE(character_count(text), count);
    QCOMPARE(first_characters(text, limit), kept);
}

void TestStore::typing_keeps_what_fits_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("cursor_after");
    const QString grin = S("😀");
    QTest::newRow("ASCII pasted past the limit") << S("ab") << 2 << S("cdef") << 4 << S("abcd") << 4;
    QTest::newRow("CJK into a full field") << S("作品名称") << 4 << S("甲") << 4 << S("作品名称") << 4;
    // The cursor counts UTF-16 units while the limit counts characters: 15 emoji put it at 30, and
    // the sixteenth moves it to 32.
    QTest::newRow("emoji, one at a time up to the limit")
        << grin.repeated(15) << 30 << grin << 16 << grin.repeated(16) << 32;
    QTest::newRow("emoji into a full field") << grin.repeated(16) << 32 << grin << 16
                                             << grin.repeated(16) << 32;
    // The "a" uses one of the 16 characters, so 15 emoji fit and the cursor ends at 1 + 15 * 2 =
    // 31.
    QTest::newRow("emoji pasted, cut between characters")
        << S("a") << 1 << grin.repeated(20) << 16 << S("a") + grin.repeated(15) << 31;
    QTest::newRow("pasted in the middle keeps the end")
        << S("abcd") << 1 << S("XYZ") << 5 << S("aXbcd") << 2;
    QTest::newRow("text set with the cursor at its start is cut at its end")
        << QString() << 0 << grin.repeated(20) << 16 << grin.repeated(16) << 0;
}

void TestStore::typing_keeps_what_fits()
{
    QFETCH(QString, before);
    QFETCH(int, cursor);
    QFETCH(QString, typed);
    QFETCH(int, limit);
    QFETCH(QString, after);
    QFETCH(int, cursor_after);
    const CharacterLimit validator(limit, nullptr);
    // The validator sees the text with the insertion already in it and the cursor behind it. For
    // "abcd" with "XYZ" at 1 that is "aXYZbcd", cursor 4; two characters are too many, so "YZ"
    // goes and the cursor moves to 2.
    QString text = before.left(cursor) + typed + before.mid(cursor);
    // An expected cursor of 0 marks the row where the text is set from outside. Nothing stands
    // before the cursor then, so the end of the text is what gets cut.
    int pos = cursor_after == 0 ? 0 : cursor + int(typed.size());
    // The text and the cursor are corrected in place through references. The answer is Acceptable
    // even for text that was too long, since it fits by then.
    QCOMPARE(validator.validate(text, pos), QValidator::Acceptable);
    QCOMPARE(text, after);
    QCOMPARE(pos, cursor_after);
}

void TestStore::data_dir_follows_xdg()
{
    QTemporaryDir dir;
    // The variable and the application's name are set before the first call to data_dir() in this
    // test, because the path is made from both.
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    QCoreApplication::setApplicationName(S("Pinbloom"));
    QCoreApplication::setOrganizationName(QString());
    QCOMPARE(data_dir(), dir.filePath(S("Pinbloom")));
    // The temporary folder started out empty, so the folder being there shows that data_dir()
    // creates it.
    QVERIFY(QFileInfo(data_dir()).isDir());
    set_data_dir(dir.filePath(S("elsewhere")));
    // A folder set by hand takes the place of the one from the environment.
    QCOMPARE(data_path(S("oc-look.json")), dir.filePath(S("elsewhere/oc-look.json")));
    set_data_dir(QString());
}

QTEST_GUILESS_MAIN(TestStore)
#include "test_store.moc"
