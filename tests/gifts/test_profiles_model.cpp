/*
 * Checks the profile model on its own: which ties and profiles it accepts, how it merges and cuts
 * them, which name it shows, and when it reads the gallery again. The tests write BOOK or STORE
 * into a DataDir, make Models over it and call m.profiles. people() looks at the gallery's file
 * each time and reads it if it has changed, and gallery_reads() counts those reads. For a large
 * file read_beside() can start the read early and report through a callback, while people() still
 * gives the full list if asked before that.
 */
#include "gifts_fixture.h"

#include <QDir>
#include <QFile>

namespace {

// A gallery of two saved characters, as the activities panel writes it.
const QByteArray GALLERY =
    R"({"best":0,"book":[{"id":"41","look":{"accessory":"hat"},"name":"小雪"},)"
    R"({"id":"7","look":{"style":"short"},"name":"阿岚"}],"meetings":{},"relations":{}})";

// The stored form of one tie; the nickname key is there even when the nickname is empty.
QJsonObject tie_record(const QString& nick, const QString& role)
{
    return {{QStringLiteral("nick"), nick}, {QStringLiteral("role"), role}};
}

} // namespace

// The rules of the "角色档案" page, without a widget.
class TestProfilesModel : public QObject {
    Q_OBJECT
private slots:
    void ties_are_directed();
    void refused_ties_change_nothing_data();
    void refused_ties_change_nothing();
    void profiles_merge_sheets_within_limits();
    void display_names_data();
    void display_names();
    void gallery_is_read_again_only_when_its_file_changes_data();
    void gallery_is_read_again_only_when_its_file_changes();
    void a_large_gallery_is_read_beside();
};

// A tie belongs to its source alone. It is saved by one set of models and looked up by a second,
// so the direction is checked in what was stored.
void TestProfilesModel::ties_are_directed()
{
    DataDir data;
    write_all(data.path(BOOK), GALLERY);
    {
        Models m;
        QVERIFY(m.profiles.save_tie(QStringLiteral("current"), QStringLiteral("41"), QStringLiteral("挚友"),
                            QStringLiteral("小雪团子")));
    }
    Models again;
    const QJsonObject tie = again.profiles.ties().value(QStringLiteral("current"))
                                .toObject()
                                .value(QStringLiteral("41"))
                                .toObject();
    QCOMPARE(tie, tie_record(QStringLiteral("小雪团子"), QStringLiteral("挚友")));
    // No record may appear under 41, the target: the other side has to save its own tie.
    QVERIFY(!again.profiles.ties().contains(QStringLiteral("41")));
    QCOMPARE(again.profiles.ties().size(), 1);
}

// Each row breaks one rule: source and target must differ, also for the current character, and the
// role must be one of the list, which an empty role is not.
void TestProfilesModel::refused_ties_change_nothing_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("role");
    QTest::newRow("a tie to itself") << QStringLiteral("41") << QStringLiteral("41")
                                     << QStringLiteral("朋友");
    QTest::newRow("current to itself") << QStringLiteral("current") << QStringLiteral("current")
                                       << QStringLiteral("挚友");
    QTest::newRow("a role outside the list") << QStringLiteral("current") << QStringLiteral("41")
                                             << QStringLiteral("恋人");
    QTest::newRow("no role") << QStringLiteral("current") << QStringLiteral("41") << QString();
}

// The store begins with a tie in it, so a refusal that cleared or rewrote the ties would be
// noticed. Both the model and the bytes of the file must stay the same.
void TestProfilesModel::refused_ties_change_nothing()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(QString, role);
    DataDir data;
    const QByteArray text = R"({"ties":{"41":{"current":{"nick":"","role":"邻居"}}}})";
    write_all(data.path(STORE), text);
    Models m;
    const QJsonObject before = m.profiles.ties();
    // The nickname is acceptable in each row, so the refusal can come only from the ids or the
    // role.
    QVERIFY(!m.profiles.save_tie(source, target, role, QStringLiteral("昵称")));
    QCOMPARE(m.profiles.ties(), before);
    QCOMPARE(read_all(data.path(STORE)), text);
}

// Two saves for one character are laid over each other key by key, and long texts are cut on the
// way in. No gallery file exists here, so a profile can be saved for an id the gallery does not
// list.
void TestProfilesModel::profiles_merge_sheets_within_limits()
{
    DataDir data;
    Models m;
    // 81 emoji go in and 80 are kept. They are 160 UTF-16 units, so the cut has to count
    // characters and must not split a pair.
    QVERIFY(m.profiles.save_profile(QStringLiteral("7"), {{QStringLiteral("生日"), u"😀"_s.repeated(81)},
                                                        {QStringLiteral("名字"), QStringLiteral("阿岚")}}));
    // This save does not mention 生日, which must therefore stay, while 名字 is given again and
    // replaced.
    QVERIFY(m.profiles.save_profile(QStringLiteral("7"), {{QStringLiteral("性格"), QStringLiteral("安静")},
                                                        {QStringLiteral("名字"), QStringLiteral("岚")}}));
    QCOMPARE(m.profiles.message(), QStringLiteral("档案已保存。"));
    const QJsonObject expected{{QStringLiteral("名字"), QStringLiteral("岚")},
                               {QStringLiteral("性格"), QStringLiteral("安静")},
                               {QStringLiteral("生日"), u"😀"_s.repeated(80)}};
    QCOMPARE(m.profiles.profiles(), (QJsonObject{{QStringLiteral("7"), expected}}));
    // The model has the new profile at once; the file is compared after settle().
    m.settle();
    QCOMPARE(read_object(data.path(STORE)).value(QStringLiteral("profiles")).toObject(),
             m.profiles.profiles());
    // A nickname keeps its 32 characters.
    QVERIFY(m.profiles.save_tie(QStringLiteral("7"), QStringLiteral("current"), QStringLiteral("搭档"),
                                u"😀"_s.repeated(33)));
    // The nickname of 33 emoji is stored as 32. The tie is saved under 7 with the current
    // character as its target, though 7 has only a profile and no gallery entry.
    QCOMPARE(m.profiles.ties(),
             (QJsonObject{{QStringLiteral("7"),
                           QJsonObject{{QStringLiteral("current"),
                                        tie_record(u"😀"_s.repeated(32), QStringLiteral("搭档"))}}}}));
}

// The order of precedence for a name: the profile's if it has the key at all, otherwise the one
// that comes with the person.
void TestProfilesModel::display_names_data()
{
    QTest::addColumn<QByteArray>("store");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("shown");
    QTest::newRow("no profile: the gallery's name") << QByteArray("{}") << QStringLiteral("41")
                                                    << QStringLiteral("小雪");
    QTest::newRow("a profile without a name") << QByteArray(R"({"profiles":{"41":{"生日":"冬"}}})")
                                              << QStringLiteral("41") << QStringLiteral("小雪");
    QTest::newRow("the profile's name") << QByteArray(R"({"profiles":{"41":{"名字":"雪"}}})")
                                        << QStringLiteral("41") << QStringLiteral("雪");
    // A key with an empty text is not the same as no key: the row without 名字 above falls back to
    // 小雪, this one stays empty.
    QTest::newRow("an empty name stays empty") << QByteArray(R"({"profiles":{"41":{"名字":""}}})")
                                               << QStringLiteral("41") << QString();
    QTest::newRow("current") << QByteArray("{}") << QStringLiteral("current")
                             << QStringLiteral("当前角色");
}

void TestProfilesModel::display_names()
{
    QFETCH(QByteArray, store);
    QFETCH(QString, id);
    QFETCH(QString, shown);
    DataDir data;
    write_all(data.path(BOOK), GALLERY);
    write_all(data.path(STORE), store);
    Models m;
    // Held in a variable because who is a pointer to one of these people and has to stay valid up
    // to the last check.
    const People people = m.profiles.people();
    const Person* who = find_person(people, id);
    QVERIFY(who);
    QCOMPARE(m.profiles.display_name(*who), shown);
}

namespace {

// Ways the gallery's file changes, or does not.
enum class Change { None, InPlaceSameSize, ReplacedSameSizeAndTime, Grown, Removed };

} // namespace

// The change travels as an int and is turned back into the enum in the switch. The renamed list is
// expected from both rewrites of equal size, where the length of the file gives nothing away.
void TestProfilesModel::gallery_is_read_again_only_when_its_file_changes_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<QStringList>("ids");
    const QStringList before{QStringLiteral("current"), QStringLiteral("41"), QStringLiteral("7")};
    // The same size as GALLERY: "41" becomes "42".
    const QStringList renamed{QStringLiteral("current"), QStringLiteral("42"), QStringLiteral("7")};
    QTest::newRow("unchanged") << int(Change::None) << before;
    QTest::newRow("written in place, same size") << int(Change::InPlaceSameSize) << renamed;
    QTest::newRow("another file of the same size and time")
        << int(Change::ReplacedSameSizeAndTime) << renamed;
    QTest::newRow("an entry more") << int(Change::Grown) << (before + QStringList{QStringLiteral("9")});
    QTest::newRow("removed") << int(Change::Removed) << QStringList{QStringLiteral("current")};
}

// Counts reads around one change to the file: people() must notice it, read once, and then keep
// the result. The hard cases leave size and modification time as they were.
void TestProfilesModel::gallery_is_read_again_only_when_its_file_changes()
{
    QFETCH(int, change);
    QFETCH(QStringList, ids);
    DataDir data;
    const QString path = data.path(BOOK);
    write_all(path, GALLERY);
    Models m;
    // Goes through people() on each call, since that is where the file is checked; a stored copy
    // would test nothing.
    const auto ids_now = [&] {
        QStringList out;
        for (const Person& p : m.profiles.people())
            out << p.id;
        return out;
    };
    QCOMPARE(ids_now().size(), 3);
    // The first call has read the file; the second, below, must be answered from what was kept, so
    // the count stays at 1.
    QCOMPARE(m.profiles.gallery_reads(), 1);
    QCOMPARE(ids_now().size(), 3);
    QCOMPARE(m.profiles.gallery_reads(), 1);

    QByteArray other = GALLERY;
    other.replace("\"41\"", "\"42\"");
    // Makes sure of the premise: if the sizes differed, the two rows for equal size would pass for
    // the wrong reason.
    QCOMPARE(other.size(), GALLERY.size());
    // Taken before the change, so that it can be put back afterwards.
    const QDateTime time = QFileInfo(path).lastModified();
    switch (Change(change)) {
    case Change::None:
        break;
    case Change::InPlaceSameSize: {
        QFile f(path);
        // ReadWrite does not empty the file, so the same file is overwritten from its start. As
        // the new text is exactly as long, nothing of the old one remains.
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.write(other);
        // Closing writes out the buffered text first. Were the time set before that, the late
        // write would move it on again.
        f.close();
        // As a file system with coarse times would leave it.
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
        break;
    }
    case Change::ReplacedSameSizeAndTime: {
        const QString fresh = path + QStringLiteral(".new");
        write_all(fresh, other);
        QFile f(fresh);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // The new file gets the old one's time, and its size is equal too, so what differs is
        // which file stands under the path.
        QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
        f.close();
        // The system's rename() replaces an existing target, while QFile::rename() refuses to, and
        // a removal beforehand would leave a moment without a gallery.
        QVERIFY(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) == 0);
        break;
    }
    case Change::Grown:
        // The searched text occurs once in GALLERY, at the end of the book, so exactly one entry
        // with id 9 is added after 7.
        write_all(path, QByteArray(GALLERY).replace("}],", R"(},{"id":"9","look":{},"name":"丙"}],)"));
        break;
    case Change::Removed:
        QVERIFY(QFile::remove(path));
        break;
    }
    QCOMPARE(ids_now(), ids);
    // An unchanged file stays at the first read; each other change costs one more. A removed file
    // counts as well, with the current character alone as its result.
    const int reads = change == int(Change::None) ? 1 : 2;
    QCOMPARE(m.profiles.gallery_reads(), reads);
    // Read once per change, then kept again.
    QCOMPARE(ids_now(), ids);
    QCOMPARE(m.profiles.gallery_reads(), reads);
}

// Covers the background read: it is started once, reported once, and can be overtaken by a direct
// call to people(). A small file is not read this way at all.
void TestProfilesModel::a_large_gallery_is_read_beside()
{
    DataDir data;
    const QString path = data.path(BOOK);
    const int count = 2500;
    write_all(path, gallery_of(count));
    // Guards the premise, as a gallery under this size would not be read in the background.
    QVERIFY(QFileInfo(path).size() > ProfilesModel::READ_AT_ONCE);
    Models m;
    int ready = 0;
    const auto heard = [&ready] { ++ready; };
    // True means that a read is under way and the callback will follow.
    QVERIFY(m.profiles.read_beside(heard));
    QVERIFY(m.profiles.reading());
    // One read at a time.
    QVERIFY(m.profiles.read_beside(heard));
    // The second request joined the read already running instead of starting its own.
    QCOMPARE(m.profiles.gallery_reads(), 1);
    // The event loop runs while waiting, which lets the result in. Two requests were made, but the
    // callback is heard once.
    QTRY_COMPARE(ready, 1);
    QVERIFY(!m.profiles.reading());
    QCOMPARE(m.profiles.people().size(), count + 1);
    QCOMPARE(m.profiles.people().last().name, u"角色 2500"_s);
    QCOMPARE(m.profiles.gallery_reads(), 1);
    // The same file is kept.
    QVERIFY(!m.profiles.read_beside(heard));

    // A change: the list asked for before the read is in waits for it, and
    // the read's own answer then changes nothing.
    write_all(path, gallery_of(count + 1));
    // The file has changed since the kept list was read, so a new read begins.
    QVERIFY(m.profiles.read_beside(heard));
    // Asked for while that read is still running, the list must be the new one: 2501 entries and
    // the current character make 2502, not the 2501 of before.
    QCOMPARE(m.profiles.people().size(), count + 2);
    QVERIFY(!m.profiles.reading());
    // Gives an answer still queued the chance to arrive. It must not call back, so ready stays at
    // 1, and must not add a third read.
    QCoreApplication::processEvents();
    QCOMPARE(ready, 1);
    QCOMPARE(m.profiles.gallery_reads(), 2);

    // A small gallery is read when the list is asked for.
    write_all(path, GALLERY);
    // False here does not mean that nothing changed: the file is small enough to be read by the
    // people() call that follows, which brings the count to 3.
    QVERIFY(!m.profiles.read_beside(heard));
    QCOMPARE(m.profiles.people().size(), 3);
    QCOMPARE(m.profiles.gallery_reads(), 3);
}

// Runs with a QCoreApplication: the model needs an event loop for its background read, but no
// display.
QTEST_GUILESS_MAIN(TestProfilesModel)
#include "test_profiles_model.moc"
