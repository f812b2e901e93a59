#include "gifts_fixture.h"

namespace {

// A gallery of two saved characters, as the activities panel writes it.
const QByteArray GALLERY =
    R"({"best":0,"book":[{"id":"41","look":{"accessory":"hat"},"name":"小雪"},)"
    R"({"id":"7","look":{"style":"short"},"name":"阿岚"}],"meetings":{},"relations":{}})";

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
};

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
    QVERIFY(!again.profiles.ties().contains(QStringLiteral("41")));
    QCOMPARE(again.profiles.ties().size(), 1);
}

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
    QVERIFY(!m.profiles.save_tie(source, target, role, QStringLiteral("昵称")));
    QCOMPARE(m.profiles.ties(), before);
    QCOMPARE(read_all(data.path(STORE)), text);
}

void TestProfilesModel::profiles_merge_sheets_within_limits()
{
    DataDir data;
    Models m;
    QVERIFY(m.profiles.save_profile(QStringLiteral("7"), {{QStringLiteral("生日"), u"😀"_s.repeated(81)},
                                                        {QStringLiteral("名字"), QStringLiteral("阿岚")}}));
    QVERIFY(m.profiles.save_profile(QStringLiteral("7"), {{QStringLiteral("性格"), QStringLiteral("安静")},
                                                        {QStringLiteral("名字"), QStringLiteral("岚")}}));
    QCOMPARE(m.profiles.message(), QStringLiteral("档案已保存。"));
    const QJsonObject expected{{QStringLiteral("名字"), QStringLiteral("岚")},
                               {QStringLiteral("性格"), QStringLiteral("安静")},
                               {QStringLiteral("生日"), u"😀"_s.repeated(80)}};
    QCOMPARE(m.profiles.profiles(), (QJsonObject{{QStringLiteral("7"), expected}}));
    QCOMPARE(read_object(data.path(STORE)).value(QStringLiteral("profiles")).toObject(),
             m.profiles.profiles());
    // A nickname keeps its 32 characters.
    QVERIFY(m.profiles.save_tie(QStringLiteral("7"), QStringLiteral("current"), QStringLiteral("搭档"),
                                u"😀"_s.repeated(33)));
    QCOMPARE(m.profiles.ties(),
             (QJsonObject{{QStringLiteral("7"),
                           QJsonObject{{QStringLiteral("current"),
                                        tie_record(u"😀"_s.repeated(32), QStringLiteral("搭档"))}}}}));
}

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
    const People people = m.profiles.people();
    const Person* who = find_person(people, id);
    QVERIFY(who);
    QCOMPARE(m.profiles.display_name(*who), shown);
}

QTEST_GUILESS_MAIN(TestProfilesModel)
#include "test_profiles_model.moc"
