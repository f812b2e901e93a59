/*
 * Drives the character page through its widgets, then checks what is shown, what the model holds
 * and what the files on disk contain. A test first writes the gallery (BOOK) or the profile store
 * (STORE) into its DataDir, builds a Panel over it, presses buttons by their captions and reads
 * back through profiles_model(). Files come before the Panel when they are to be its starting
 * state; a file written later takes effect when the page is built again. Changing the character or
 * sheet can replace widgets, so the tests look them up afresh instead of keeping pointers, and
 * they call settle() before they read the store after a save.
 */
#include "gifts_fixture.h"

#include "../recipe/store_fixture.h"

#include "render/portrait_renderer.h"

#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <QJsonArray>
#include <QDir>
#include <QLineEdit>

namespace {

// A gallery of two saved characters, as the activities panel writes it.
const QByteArray GALLERY =
    R"({"best":0,"book":[{"id":"41","look":{"accessory":"hat"},"name":"小雪"},)"
    R"({"id":"7","look":{"style":"short"},"name":"阿岚"}],"meetings":{},"relations":{}})";

// Finds an input by its object name, which for the profile sheets is also the key the text is
// stored under. The result is null when the sheet on show lacks that field, so callers that use it
// directly must have opened the right sheet first.
QLineEdit* field(QWidget* root, const QString& name)
{
    return root->findChild<QLineEdit*>(name);
}

// Null as long as the page waits for a large gallery, which the loading test relies on to tell
// waiting from ready.
QComboBox* character_list(QWidget* root)
{
    return root->findChild<QComboBox*>(QStringLiteral("characterList"));
}

// Texts are kept in list order and an empty name stays in as an empty string, so a comparison also
// catches a lost or moved entry.
QStringList items(const QComboBox* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

// Picks a character as a user would, by id and not by text, since a display name may be empty.
// QVERIFY leaves by a bare return, which is why this returns void and has no result to hand back.
void choose(QWidget* root, const QString& id)
{
    QComboBox* list = character_list(root);
    QVERIFY(list);
    const int index = list->findData(id);
    QVERIFY(index >= 0);
    list->setCurrentIndex(index);
    // setCurrentIndex() does not send activated(), which Qt keeps for choices made by the user, so
    // the signal is sent by hand.
    emit list->activated(index);
    // Widgets given up with deleteLater() stay children of the panel until their delete event
    // runs. Running those events now keeps later findChild() calls from meeting the previous
    // character's widgets. The list itself may be among them, so it is not used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// One tie as stored. An object compares by its keys and values, so the order of the two keys here
// does not matter.
QJsonObject tie_record(const QString& nick, const QString& role)
{
    return {{QStringLiteral("nick"), nick}, {QStringLiteral("role"), role}};
}

// Reduces the people to their ids in order, so a test can check selection and sequence without
// naming looks.
QStringList ids(const People& people)
{
    QStringList out;
    for (const Person& p : people)
        out << p.id;
    return out;
}

// The people list's buttons shown now, by their spoken names, in order.
QStringList shown_people(QWidget* root)
{
    // isVisibleTo(list) asks whether a button would show if the list did. It leaves out buttons
    // kept hidden for later use, yet counts those that are merely scrolled out of sight or in a
    // window not on screen.
    QStringList names;
    if (auto* list = root->findChild<QWidget*>(QStringLiteral("people_list")))
        for (QPushButton* b : list->findChildren<QPushButton*>())
            if (b->isVisibleTo(list))
                names << b->accessibleName();
    return names;
}

// Matches the spoken name, since the text on a button may be cut short. Hidden buttons are passed
// over because they may still carry the name of a person they showed before; null means nobody of
// that name has a button now.
QPushButton* person_button(QWidget* root, const QString& name)
{
    if (auto* list = root->findChild<QWidget*>(QStringLiteral("people_list")))
        for (QPushButton* b : list->findChildren<QPushButton*>())
            if (b->isVisibleTo(list) && b->accessibleName() == name)
                return b;
    return nullptr;
}

} // namespace

// Qt Test runs the private slots in the order declared here; one ending in _data supplies the rows
// for the slot of the same name without the ending. Each test makes its own DataDir, so files
// written by one are not found by the next.
class TestProfiles : public QObject {
    Q_OBJECT
private slots:
    void profile_survives_a_new_panel();
    void first_sheet_shows_nine_fields();
    void saving_one_sheet_keeps_the_other();
    void empty_name_makes_an_empty_display_name();
    void friends_list_and_detail_view();
    void failed_saves_restore_data_and_say_so();
    void people_come_from_the_gallery_data();
    void people_come_from_the_gallery();
    void removed_character_falls_back_to_current();
    void a_large_gallery_is_waited_for();
    void a_large_people_list_builds_the_people_in_view();
    void tab_walks_every_person_into_view();
    void texts_keep_their_characters_data();
    void texts_keep_their_characters();
    void portraits_are_drawn_for_their_character();
};

// The first panel is destroyed at the end of the inner block, so what the second one knows must
// have come from the files in the shared DataDir.
void TestProfiles::profile_survives_a_new_panel()
{
    DataDir data;
    {
        Panel p;
        QVERIFY(p->profiles_model().save_profile(QStringLiteral("current"),
                                {{QStringLiteral("名字"), QStringLiteral("露露")},
                                 {QStringLiteral("生日"), QStringLiteral("三月三日")}}));
    }
    Panel again;
    QCOMPARE(again->profiles_model().profiles().value(QStringLiteral("current"))
                 .toObject()
                 .value(QStringLiteral("生日"))
                 .toString(),
             QStringLiteral("三月三日"));
    // After the model, the page is checked too: a stored value could be loaded and still not reach
    // its field.
    QVERIFY(press(again.get(), QStringLiteral("角色档案")));
    QCOMPARE(field(again.get(), QStringLiteral("生日"))->text(), QStringLiteral("三月三日"));
    // With no gallery file the list holds the current character alone, here under the name from
    // the profile instead of the default 当前角色.
    QCOMPARE(items(character_list(again.get())), QStringList{QStringLiteral("露露")});
}

// Checks which fields a sheet has, in what order, and how much text each takes. The expected names
// come from FIELDS, with 名字 put in front on both sheets.
void TestProfiles::first_sheet_shows_nine_fields()
{
    DataDir data;
    Panel p;
    QVERIFY(press(p.get(), QStringLiteral("角色档案")));
    QStringList names;
    for (QLineEdit* e : p->findChildren<QLineEdit*>()) {
        names << e->objectName();
        QCOMPARE(e->text(), QString());
        // The emoji takes two UTF-16 units, so 80 of them are 160 units. Typing 81 and finding 80
        // shows that the limit counts whole characters; a limit of 80 units would have stopped at
        // 40.
        type_characters(e, u"😀"_s.repeated(81));
        QCOMPARE(e->text(), u"😀"_s.repeated(80));
    }
    QCOMPARE(names, QStringList{QStringLiteral("名字")} + FIELDS[0].fields);
    // The button of the sheet on show is disabled, which also tells that the page opens on this
    // sheet.
    QVERIFY(!find_button(p.get(), QStringLiteral("基础设定"))->isEnabled());
    QVERIFY(label_texts(p.get()).contains(QStringLiteral("当前角色")));

    QVERIFY(press(p.get(), QStringLiteral("喜好与习惯")));
    // The names are gathered from nothing again: a field of the first sheet still in the panel
    // would turn up here and break the comparison.
    names.clear();
    for (const QLineEdit* e : p->findChildren<QLineEdit*>())
        names << e->objectName();
    QCOMPARE(names, QStringList{QStringLiteral("名字")} + FIELDS[1].fields);
}

// Saves one sheet, then the other, and expects the stored profile to hold both. The name is on
// both sheets but is one key, so it counts once among the 17 keys expected at the end.
void TestProfiles::saving_one_sheet_keeps_the_other()
{
    DataDir data;
    Panel p;
    QVERIFY(press(p.get(), QStringLiteral("角色档案")));
    // The spaces around the name are there to be trimmed: the second sheet and the store must both
    // give back 露露.
    field(p.get(), QStringLiteral("名字"))->setText(QStringLiteral("  露露 "));
    field(p.get(), QStringLiteral("性格"))->setText(QStringLiteral("安静"));
    QVERIFY(press(p.get(), QStringLiteral("保存档案")));
    QCOMPARE(p->message(), QStringLiteral("档案已保存。"));
    QVERIFY(label_texts(p.get()).contains(QStringLiteral("档案已保存。")));

    QVERIFY(press(p.get(), QStringLiteral("喜好与习惯")));
    QCOMPARE(field(p.get(), QStringLiteral("名字"))->text(), QStringLiteral("露露"));
    // 性格 has no field on this sheet, so its value can survive the next save only by being merged
    // from the stored profile.
    field(p.get(), QStringLiteral("喜欢的食物"))->setText(QStringLiteral("桃子"));
    QVERIFY(press(p.get(), QStringLiteral("保存档案")));
    // The save has already been reported, but the file is read only after settle().
    p.settle();

    const QJsonObject profile = read_object(data.path(STORE))
                                    .value(QStringLiteral("profiles"))
                                    .toObject()
                                    .value(QStringLiteral("current"))
                                    .toObject();
    QCOMPARE(profile.value(QStringLiteral("名字")).toString(), QStringLiteral("露露"));
    QCOMPARE(profile.value(QStringLiteral("性格")).toString(), QStringLiteral("安静"));
    QCOMPARE(profile.value(QStringLiteral("喜欢的食物")).toString(), QStringLiteral("桃子"));
    // Every field of both sheets was written, empty where left empty.
    QCOMPARE(profile.size(), 17);
    // The fallback text tells a key that is absent from one stored empty: a missing 生日 would read
    // as "missing" here, not as an empty string.
    QCOMPARE(profile.value(QStringLiteral("生日")).toString(QStringLiteral("missing")), QString());
}

// A name saved empty is a choice of its own and does not fall back to the gallery's name. The
// portrait is followed along the way, from 41 to 7 and back.
void TestProfiles::empty_name_makes_an_empty_display_name()
{
    DataDir data;
    write_all(data.path(BOOK), GALLERY);
    Panel p;
    QVERIFY(press(p.get(), QStringLiteral("角色档案")));
    choose(p.get(), QStringLiteral("41"));
    QCOMPARE(items(character_list(p.get())),
             (QStringList{QStringLiteral("当前角色"), QStringLiteral("小雪"), QStringLiteral("阿岚")}));
    QVERIFY(label_texts(p.get()).contains(QStringLiteral("小雪")));
    // The sheet's portrait is the chosen character's, also after another.
    QCOMPARE(shown_looks(p.get()), QList<Look>{look_from(R"({"accessory":"hat"})")});
    choose(p.get(), QStringLiteral("7"));
    QCOMPARE(shown_looks(p.get()), QList<Look>{look_from(R"({"style":"short"})")});
    choose(p.get(), QStringLiteral("41"));
    // Three spaces are trimmed to nothing, and the empty text is then stored as the name.
    field(p.get(), QStringLiteral("名字"))->setText(QStringLiteral("   "));
    QVERIFY(press(p.get(), QStringLiteral("保存档案")));
    QCOMPARE(items(character_list(p.get())),
             (QStringList{QStringLiteral("当前角色"), QString(), QStringLiteral("阿岚")}));
    QVERIFY(!label_texts(p.get()).contains(QStringLiteral("小雪")));

    // The detail heading uses display names; the list buttons the gallery's.
    choose(p.get(), QStringLiteral("current"));
    // The tie is looked at from the current character, so that 41, now nameless, is the target.
    QVERIFY(press(p.get(), QStringLiteral("认识的人")));
    // The caption is the role, a separator and the gallery's name, with 未设关系 where no tie is
    // stored. It still says 小雪 although the profile's name is empty.
    QVERIFY(press(p.get(), QStringLiteral("未设关系 · 小雪")));
    // The heading joins source, 对 and target. With an empty target name it ends in the space after
    // 对, which the expected text must keep.
    QVERIFY(label_texts(p.get()).contains(QStringLiteral("当前角色 对 ")));
}

// Follows one pair of characters through the list, the detail view and back, from both sides. A
// tie is stored under its source and then its target, so the two directions are separate records.
void TestProfiles::friends_list_and_detail_view()
{
    DataDir data;
    write_all(data.path(BOOK), GALLERY);
    Panel p;
    QVERIFY(p->profiles_model().save_tie(QStringLiteral("current"), QStringLiteral("41"), QStringLiteral("挚友"),
                        QStringLiteral("团子")));
    // The profile says 雪 where the gallery says 小雪, which makes it visible which of the two names
    // a label or button takes.
    QVERIFY(p->profiles_model().save_profile(QStringLiteral("41"), {{QStringLiteral("名字"), QStringLiteral("雪")}}));
    QVERIFY(press(p.get(), QStringLiteral("角色档案")));
    QVERIFY(press(p.get(), QStringLiteral("认识的人")));
    // Sheets 0 and 1 are the two with profile fields; 2 is the list of people.
    QCOMPARE(p->profiles_model().sheet(), 2);
    // The gallery name, not the profile's, and nothing for itself.
    QVERIFY(find_button(p.get(), QStringLiteral("挚友 · 小雪")));
    QVERIFY(find_button(p.get(), QStringLiteral("未设关系 · 阿岚")));
    QVERIFY(!find_button(p.get(), QStringLiteral("未设关系 · 当前角色")));
    QVERIFY(p->findChildren<QLineEdit*>().isEmpty());

    QVERIFY(press(p.get(), QStringLiteral("挚友 · 小雪")));
    QCOMPARE(p->profiles_model().detail(), QStringLiteral("41"));
    QLineEdit* nick = field(p.get(), QStringLiteral("RelationshipNickname"));
    QVERIFY(nick);
    QCOMPARE(nick->text(), QStringLiteral("团子"));
    QCOMPARE(nick->placeholderText(), QStringLiteral("专属昵称"));
    // 团子 already fills 2 of the 32 characters, so 30 of the 31 typed emoji fit and the last is
    // dropped.
    type_characters(nick, u"😀"_s.repeated(31));
    QCOMPARE(nick->text(), u"团子"_s + u"😀"_s.repeated(30));
    // Puts the nickname back to what is stored after the typing check.
    nick->setText(u"团子"_s);
    // Two portraits, source first: the current character has the default look because this Panel
    // was given none, and 41 has the hat from the gallery.
    QCOMPARE(shown_looks(p.get()),
             (QList<Look>{Look(), look_from(R"({"accessory":"hat"})")}));
    QVERIFY(label_texts(p.get()).contains(QStringLiteral("当前角色 对 雪")));
    // This line reads the tie in the other direction, from 41 to the current character, and none
    // has been saved yet.
    QVERIFY(label_texts(p.get()).contains(QStringLiteral("对方记录的身份：尚未记录")));
    auto* roles = p->findChild<QComboBox*>(QStringLiteral("RelationshipRole"));
    QCOMPARE(items(roles), ROLES);
    QCOMPARE(roles->currentText(), QStringLiteral("挚友"));

    // The other side records its own tie; this side's stays as it was.
    choose(p.get(), QStringLiteral("41"));
    // Choosing another character closes the detail view, so a detail opened for one source does
    // not carry over to the next.
    QCOMPARE(p->profiles_model().detail(), QString());
    QVERIFY(press(p.get(), QStringLiteral("未设关系 · 当前角色")));
    // With no tie stored from 41, the box starts at 朋友. The role 挚友 recorded by the other side
    // appears in the label alone and is not copied into this choice.
    QCOMPARE(p->findChild<QComboBox*>(QStringLiteral("RelationshipRole"))->currentText(),
             QStringLiteral("朋友"));
    QVERIFY(label_texts(p.get()).contains(QStringLiteral("对方记录的身份：挚友")));
    // Index 4 in ROLES is 对手, the role expected in the stored record below.
    p->findChild<QComboBox*>(QStringLiteral("RelationshipRole"))->setCurrentIndex(4);
    field(p.get(), QStringLiteral("RelationshipNickname"))->setText(QStringLiteral(" 小笨蛋 "));
    QVERIFY(press(p.get(), QStringLiteral("保存关系身份")));
    QCOMPARE(p->message(), QStringLiteral("关系已保存。"));
    // Saving keeps the detail view open, and its field now shows the nickname without the spaces
    // typed around it.
    QCOMPARE(p->profiles_model().detail(), QStringLiteral("current"));
    QCOMPARE(field(p.get(), QStringLiteral("RelationshipNickname"))->text(), QStringLiteral("小笨蛋"));
    // Source 41 has exactly this one target. The next check makes sure that the save left the
    // opposite record, with 团子 and 挚友, untouched.
    QCOMPARE(p->profiles_model().ties().value(QStringLiteral("41")).toObject(),
             (QJsonObject{{QStringLiteral("current"),
                           tie_record(QStringLiteral("小笨蛋"), QStringLiteral("对手"))}}));
    QCOMPARE(p->profiles_model().ties().value(QStringLiteral("current")).toObject().value(QStringLiteral("41")),
             QJsonValue(tie_record(QStringLiteral("团子"), QStringLiteral("挚友"))));

    QVERIFY(press(p.get(), QStringLiteral("返回认识的人")));
    QCOMPARE(p->profiles_model().detail(), QString());
    QVERIFY(find_button(p.get(), QStringLiteral("对手 · 当前角色")));
    // Navigation outlives the other tab.
    QVERIFY(press(p.get(), QStringLiteral("礼物")));
    QVERIFY(press(p.get(), QStringLiteral("角色档案")));
    // The chosen character lives in the model and not in the widgets, so it is still 41 once the
    // page has been left and entered again.
    QCOMPARE(p->profiles_model().person(), QStringLiteral("41"));
    QVERIFY(find_button(p.get(), QStringLiteral("对手 · 当前角色")));
}

// A save that cannot reach the disk must leave the model, the field and the file as they were
// before it. Both kinds of save are tried, and each has its own message.
void TestProfiles::failed_saves_restore_data_and_say_so()
{
    DataDir data;
    write_all(data.path(BOOK), GALLERY);
    const QByteArray text =
        R"({"profiles":{"current":{"名字":"露露"}},"ties":{"current":{"7":{"nick":"","role":"邻居"}}}})";
    write_all(data.path(STORE), text);
    Panel p;
    // Copies taken before anything is edited, to compare with after each failed save.
    const QJsonObject profiles = p->profiles_model().profiles();
    const QJsonObject ties = p->profiles_model().ties();
    // A directory now stands where the save wants its temporary file. It cannot be opened as a
    // file for writing, so the save fails while the store itself stays readable.
    QVERIFY(QDir(data.dir.path()).mkdir(STORE + QStringLiteral(".tmp")));

    QVERIFY(press(p.get(), QStringLiteral("角色档案")));
    field(p.get(), QStringLiteral("名字"))->setText(QStringLiteral("新名字"));
    QVERIFY(press(p.get(), QStringLiteral("保存档案")));
    // The failure is looked for after settle(), once the attempt to write has had its outcome.
    p.settle();
    QCOMPARE(p->message(), QStringLiteral("档案保存失败。"));
    QCOMPARE(p->profiles_model().profiles(), profiles);
    // The field returns to the stored name as well; the typed 新名字 is not left standing as if it
    // had been saved.
    QCOMPARE(field(p.get(), QStringLiteral("名字"))->text(), QStringLiteral("露露"));

    QVERIFY(press(p.get(), QStringLiteral("认识的人")));
    QVERIFY(press(p.get(), QStringLiteral("邻居 · 阿岚")));
    field(p.get(), QStringLiteral("RelationshipNickname"))->setText(QStringLiteral("岚岚"));
    QVERIFY(press(p.get(), QStringLiteral("保存关系身份")));
    p.settle();
    QCOMPARE(p->message(), QStringLiteral("保存失败。"));
    QCOMPARE(p->profiles_model().ties(), ties);
    // Compared byte for byte after both attempts, so even a partial write would show.
    QCOMPARE(read_all(data.path(STORE)), text);
    // A tab button clears the message.
    QVERIFY(press(p.get(), QStringLiteral("礼物")));
    QCOMPARE(p->message(), QString());
}

// Galleries that are absent, malformed or partly broken, with the ids expected from them. The
// current character does not come from the file, so it leads in each row.
void TestProfiles::people_come_from_the_gallery_data()
{
    QTest::addColumn<QByteArray>("book");
    QTest::addColumn<QStringList>("people");
    const QStringList alone{QStringLiteral("current")};
    // A null array stands for no file at all: the test asks isNull() and then writes nothing.
    QTest::newRow("no gallery") << QByteArray() << alone;
    QTest::newRow("gallery not json") << QByteArray(R"({"book":[)") << alone;
    QTest::newRow("gallery a list") << QByteArray(R"([{"id":"1","look":{}}])") << alone;
    QTest::newRow("book not a list") << QByteArray(R"({"book":{"id":"1","look":{}}})") << alone;
    // Of six entries three stay. The number 3 is no object, the first "5" has a list for its look,
    // and 无号 has no id; 9, the second 5 and 12 are good. The broken 5 does not use up its id, and
    // the numeric 12 becomes the text "12".
    QTest::newRow("entries kept in order, broken ones skipped")
        << QByteArray(R"({"book":[{"id":"9","look":{},"name":"甲"},3,{"id":"5","look":[]},)"
                      R"({"look":{},"name":"无号"},{"id":"5","look":{},"name":"乙"},)"
                      R"({"id":12,"look":{},"name":"丙"}]})")
        << QStringList{QStringLiteral("current"), QStringLiteral("9"), QStringLiteral("5"),
                       QStringLiteral("12")};
}

void TestProfiles::people_come_from_the_gallery()
{
    QFETCH(QByteArray, book);
    QFETCH(QStringList, people);
    DataDir data;
    if (!book.isNull())
        write_all(data.path(BOOK), book);
    // A look unlike the default, so that finding it on the first person proves it was handed in by
    // the panel.
    const Look look = look_from(R"({"accessory":"star"})");
    Panel p(look);
    const People found = p->profiles_model().people();
    QCOMPARE(ids(found), people);
    QCOMPARE(found[0].name, QStringLiteral("当前角色"));
    QCOMPARE(found[0].look, look);
    QVERIFY(press(p.get(), QStringLiteral("角色档案")));
    QVERIFY(press(p.get(), QStringLiteral("认识的人")));
    // The hint to save a companion first must be there exactly when the current character is
    // alone, that is with fewer than two people.
    QCOMPARE(label_texts(p.get()).contains(QStringLiteral("先在作品册保存一位同伴，即可记录彼此的关系。")),
             people.size() < 2);
    // Read, never written.
    if (book.isNull())
        QVERIFY(!QFile::exists(data.path(BOOK)));
    else
        QCOMPARE(read_all(data.path(BOOK)), book);
}

// A chosen character can vanish from the gallery while the page is in use. Building the page again
// must then fall back to the current character and drop the missing one from the list.
void TestProfiles::removed_character_falls_back_to_current()
{
    DataDir data;
    write_all(data.path(BOOK), GALLERY);
    Panel p;
    QVERIFY(press(p.get(), QStringLiteral("角色档案")));
    choose(p.get(), QStringLiteral("7"));
    QCOMPARE(p->profiles_model().person(), QStringLiteral("7"));
    // The gallery is read afresh each time the tab is built.
    write_all(data.path(BOOK), R"({"book":[{"id":"41","look":{},"name":"小雪"}]})");
    // Entry 7 is gone from the new file, so the id held by the model no longer matches anyone.
    p->show_page();
    QCOMPARE(p->profiles_model().person(), QStringLiteral("current"));
    QCOMPARE(items(character_list(p.get())),
             (QStringList{QStringLiteral("当前角色"), QStringLiteral("小雪")}));
}

// A gallery this large is read in the background. The page must show its waiting label meanwhile,
// and a character chosen earlier must outlast a second read.
void TestProfiles::a_large_gallery_is_waited_for()
{
    DataDir data;
    const int count = 2500;
    write_all(data.path(BOOK), gallery_of(count));
    Panel p;
    // Nothing of the page is shown before the gallery is in: the character
    // chosen may be one of its entries.
    const auto waiting = [&p] {
        // Waiting means both that the label is there with its text and that no character list
        // exists yet; a half-built page would fail the second part.
        const QLabel* label = p->findChild<QLabel*>(QStringLiteral("loading"));
        return label && label->text() == QStringLiteral("正在读取…") && !character_list(p.get());
    };
    QVERIFY(press(p.get(), QStringLiteral("角色档案")));
    // Checked straight after the press, before the event loop has had a chance to bring in the
    // result.
    QVERIFY(p->profiles_model().reading());
    QVERIFY(waiting());
    // QTRY_VERIFY runs the event loop between its attempts, which lets the finished read be
    // delivered and the page be built.
    QTRY_VERIFY(character_list(p.get()));
    // One more than the gallery, for the current character in front.
    QCOMPARE(character_list(p.get())->count(), count + 1);
    choose(p.get(), QStringLiteral("7"));

    // Written anew: the page waits again and keeps the character chosen.
    write_all(data.path(BOOK), gallery_of(count + 1));
    p->show_page();
    // show_page() leaves the old widgets for later deletion. Without this the old character list
    // would still be found and waiting() would be false.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(waiting());
    // The id is not yet known to be in the new gallery, but it must not be reset to the current
    // character merely because the list is still on its way.
    QCOMPARE(p->profiles_model().person(), QStringLiteral("7"));
    QTRY_VERIFY(character_list(p.get()));
    // The new gallery has 2501 entries, and the current character makes 2502.
    QCOMPARE(character_list(p.get())->count(), count + 2);
    QCOMPARE(character_list(p.get())->currentData().toString(), QStringLiteral("7"));
    // One read for each of the two files written; building the page from a finished read does not
    // start another.
    QCOMPARE(p->profiles_model().gallery_reads(), 2);
}

// With 2000 people the list makes buttons for the part in view and reuses them on scrolling. The
// test counts the buttons, scrolls to the far end, and checks that a reused button stands for its
// new person in caption and in click.
void TestProfiles::a_large_people_list_builds_the_people_in_view()
{
    DataDir data;
    const int count = 2000;
    // Two characters and thirty make 32, the length gallery names are cut to, so the model leaves
    // this one whole and the shortening seen below is the button's own.
    const QString long_name = u"角色"_s + u"长"_s.repeated(30);
    // The quotes belong to the searched text: without them 角色 20 or 角色 200 would be changed as
    // well.
    write_all(data.path(BOOK), gallery_of(count).replace("\"角色 2\"", "\"" + long_name.toUtf8() + "\""));
    Panel p;
    // The size of the page decides how many buttons are needed, so it is fixed before the list is
    // built.
    p->resize(1000, 700);
    p->show();
    QVERIFY(press(p.get(), QStringLiteral("角色档案")));
    QTRY_VERIFY(character_list(p.get()));
    QCOMPARE(character_list(p.get())->count(), count + 1);
    QVERIFY(press(p.get(), QStringLiteral("认识的人")));
    // Laid out, as before its first paint.
    QCoreApplication::processEvents();
    const QStringList first = shown_people(p.get());
    // The exact number depends on fonts and style. The bounds ask for a filled view of at least 8,
    // and for far fewer than 2000.
    QVERIFY2(first.size() >= 8 && first.size() < 300, qPrintable(QString::number(first.size())));
    QCOMPARE(first.first(), QStringLiteral("未设关系 · 角色 1"));
    const qsizetype made = p->findChild<QWidget*>(QStringLiteral("people_list"))->findChildren<QPushButton*>().size();
    // Several to a row on a wide page.
    QPushButton* one = person_button(p.get(), first[0]);
    // The third person still sits on the first person's row, further right, which shows at least
    // three columns at this width.
    QPushButton* three = person_button(p.get(), first[2]);
    QCOMPARE(three->y(), one->y());
    QVERIFY(three->x() > one->x());
    // A long name is cut to its button, and read out whole.
    QPushButton* long_one = person_button(p.get(), u"未设关系 · "_s + long_name);
    QVERIFY(long_one);
    QVERIFY(long_one->text().endsWith(u"…"_s));
    // The shortened text must fit inside the button, not merely end in an ellipsis.
    QVERIFY(long_one->fontMetrics().horizontalAdvance(long_one->text()) < long_one->width());
    QCOMPARE(long_one->toolTip(), u"未设关系 · "_s + long_name);
    // The faces of the people shown come in.
    QTRY_VERIFY(std::all_of(first.begin(), first.end(),
                            [&](const QString& name) { return !person_button(p.get(), name)->icon().isNull(); }));

    // Scrolled to the end, the same buttons show the last people.
    QScrollBar* bar = p->findChild<QScrollArea*>()->verticalScrollBar();
    // Jumps to the end in one step, so the buttons have to be filled for people far from those
    // shown before.
    bar->setValue(bar->maximum());
    const QStringList last = shown_people(p.get());
    QCOMPARE(last.last(), QStringLiteral("未设关系 · 角色 2000"));
    QVERIFY(!last.contains(QStringLiteral("未设关系 · 角色 1")));
    // Made again from the buttons there were, not anew for each person.
    const qsizetype now = p->findChild<QWidget*>(QStringLiteral("people_list"))->findChildren<QPushButton*>().size();
    // Some growth is allowed, as the view at the end may need a few more buttons: with 40 at
    // first, fewer than 60 may exist now. One button per person would be far beyond that.
    QVERIFY2(now < made + made / 2, qPrintable(QString::number(now)));
    // A button acts on the person it shows now.
    QPushButton* end = person_button(p.get(), QStringLiteral("未设关系 · 角色 2000"));
    // The null check comes first, since in_view() needs a button. Being in view shows that it was
    // placed at the scrolled position and not just renamed.
    QVERIFY(end && in_view(p.get(), end));
    end->click();
    // A click handler tied to the person first shown on this button would open another id here.
    QCOMPARE(p->profiles_model().detail(), QStringLiteral("2000"));
    QVERIFY(label_texts(p.get()).contains(QStringLiteral("当前角色 对 角色 2000")));
}

// Since buttons exist for just a part of the list, Tab has to bring in the next person when it
// reaches the edge of what is built. The walk goes forward over all 80, back over 8, and once more
// after a scroll.
void TestProfiles::tab_walks_every_person_into_view()
{
    DataDir data;
    const int count = 80;
    write_all(data.path(BOOK), gallery_of(count));
    Panel p;
    p->resize(700, 500);
    p->show();
    p->activateWindow();
    // Keyboard focus needs an active window; until then QApplication::focusWidget() can be null
    // and the keys would have no receiver.
    QVERIFY(QTest::qWaitForWindowActive(p.get()));
    QVERIFY(press(p.get(), QStringLiteral("角色档案")));
    QVERIFY(press(p.get(), QStringLiteral("认识的人")));
    const auto name = [](int i) { return u"未设关系 · 角色 "_s + QString::number(i); };
    // Asked anew for each key, because the focus may move to another button, or a button may be
    // given to another person.
    auto focused = [] { return QApplication::focusWidget(); };
    person_button(p.get(), name(1))->setFocus(Qt::TabFocusReason);
    // Forward through every person, row after row, each in view when reached.
    for (int i = 2; i <= count; ++i) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        QCOMPARE(focused()->accessibleName(), name(i));
        QVERIFY2(in_view(p.get(), focused()), qPrintable(name(i)));
    }
    // Starts from person 80 and steps back to 79, then on down to 72, where the focus stays.
    for (int i = count - 1; i >= count - 8; --i) {
        QTest::keyClick(focused(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focused()->accessibleName(), name(i));
        QVERIFY(in_view(p.get(), focused()));
    }
    // A scroll that takes the focused person away keeps the place.
    p->findChild<QScrollArea*>()->verticalScrollBar()->setValue(0);
    // Person 72 was scrolled out of sight, yet Tab goes on from there to 73 and brings it into
    // view, instead of starting again at the top.
    QTest::keyClick(focused(), Qt::Key_Tab);
    QCOMPARE(focused()->accessibleName(), name(count - 7));
    QVERIFY(in_view(p.get(), focused()));
    // Space activates the focused button, so the detail view must open for 73, the person just
    // reached.
    QTest::keyClick(focused(), Qt::Key_Space);
    QCOMPARE(p->profiles_model().detail(), QString::number(count - 7));
}

// The rows are shared; each gives a column "one" with one character of some kind, which the test
// repeats to reach its lengths.
void TestProfiles::texts_keep_their_characters_data()
{
    character_kinds();
}

// Limits must count characters whatever their encoding, and must not cost the user stored text.
// The files start with texts longer than a field takes, and saving the page unchanged has to leave
// those whole.
void TestProfiles::texts_keep_their_characters()
{
    QFETCH(QString, one);
    DataDir data;
    // Files edited by hand, with texts past every limit.
    const QJsonObject entry{{u"id"_s, u"7"_s}, {u"look"_s, QJsonObject()}, {u"name"_s, one.repeated(40)}};
    write_all(data.path(BOOK), json_text(QJsonObject{{u"book"_s, QJsonArray{entry}}}));
    const QJsonObject tie{{u"nick"_s, one.repeated(40)}, {u"role"_s, u"朋友"_s}};
    write_all(data.path(STORE),
              json_text(QJsonObject{
                  {u"profiles"_s, QJsonObject{{u"current"_s, QJsonObject{{u"生日"_s, one.repeated(100)}}}}},
                  {u"ties"_s, QJsonObject{{u"current"_s, QJsonObject{{u"7"_s, tie}}}}}}));
    Panel p;
    // Inside this lambda the parameter hides the helper function field().
    const auto stored = [&](const char* id, const QString& field) {
        return p->profiles_model().profiles().value(QString::fromUtf8(id)).toObject().value(field).toString();
    };
    // Kept as stored: the limits are for typing.
    const auto nick = [&] {
        return p->profiles_model().ties().value(u"current"_s).toObject().value(u"7"_s).toObject().value(u"nick"_s).toString();
    };
    // Loading cuts neither profile texts nor nicknames: 100 and 40 characters are still there,
    // over the limits of 80 and 32.
    QCOMPARE(stored("current", u"生日"_s), one.repeated(100));
    QCOMPARE(nick(), one.repeated(40));
    // Gallery names are different: 40 characters come out as 32. Index 1 is the gallery entry,
    // after the current character.
    QCOMPARE(p->profiles_model().people().value(1).name, one.repeated(32));

    // Shown cut; a field keeps 80 characters of whatever kind.
    QVERIFY(press(p.get(), u"角色档案"_s));
    QCOMPARE(field(p.get(), u"生日"_s)->text(), one.repeated(80));
    type_characters(field(p.get(), u"名字"_s), one.repeated(20));
    QCOMPARE(field(p.get(), u"名字"_s)->text(), one.repeated(20));
    // 20 characters are already in the field, so of these 80 another 60 fit.
    type_characters(field(p.get(), u"名字"_s), one.repeated(80));
    QVERIFY(press(p.get(), u"保存档案"_s));
    p.settle();
    QCOMPARE(p->message(), u"档案已保存。"_s);
    QCOMPARE(stored("current", u"名字"_s), one.repeated(80));
    // The field left as shown keeps its whole text; so does the nickname
    // of a tie saved again as shown.
    QCOMPARE(stored("current", u"生日"_s), one.repeated(100));
    // This is the nickname as a field limited to 32 would show it. It equals the start of the
    // stored 40, so it counts as unedited and the whole text stays.
    QVERIFY(p->profiles_model().save_tie(u"current"_s, u"7"_s, u"朋友"_s, one.repeated(32)));
    p.settle();
    QCOMPARE(nick(), one.repeated(40));
    // A second panel reads the store for itself, which proves that both lengths went to disk and
    // not just into the first panel's model.
    Panel again;
    QCOMPARE(again->profiles_model().profiles().value(u"current"_s).toObject().value(u"名字"_s).toString(), one.repeated(80));
    QCOMPARE(again->profiles_model().profiles().value(u"current"_s).toObject().value(u"生日"_s).toString(), one.repeated(100));
}

// Each portrait comes in beside the interface thread as the one drawn at
// once; until then a character never shows another's picture, and the
// detail view shows both ends of the tie.
void TestProfiles::portraits_are_drawn_for_their_character()
{
    DataDir data;
    write_all(data.path(BOOK), GALLERY);
    Panel p;
    QVERIFY(press(p.get(), QStringLiteral("角色档案")));
    // Gathers the portraits not explicitly hidden. isHidden() is asked instead of isVisible(), so
    // the count does not depend on the window being on screen.
    const auto shown = [&] {
        QList<LookPortrait*> views;
        for (LookPortrait* v : p->findChildren<LookPortrait*>())
            if (!v->isHidden())
                views << v;
        return views;
    };
    // Draws the same look again in this thread as the reference. The size is in device pixels: a
    // portrait 100 wide at a ratio of 2 is drawn 200 wide, without which the images could not be
    // equal.
    const auto at_once = [](const LookPortrait* v) {
        PortraitRenderer r;
        r.look = v->look();
        return r.settled_image(v->size() * qApp->devicePixelRatio());
    };
    choose(p.get(), QStringLiteral("41"));
    // Drawing may take longer than the five seconds QTRY_VERIFY allows by default, so the limit is
    // 30 seconds. The size is tested first because shown()[0] needs an entry.
    QTRY_VERIFY_WITH_TIMEOUT(shown().size() == 1 && shown()[0]->ready(), 30000);
    QCOMPARE(shown()[0]->picture(), at_once(shown()[0]));
    choose(p.get(), QStringLiteral("7"));
    QCOMPARE(shown()[0]->look(), look_from(R"({"style":"short"})"));
    // Looked at directly after the choice, before a drawing can be delivered: the look is already
    // the new one, while the picture is empty instead of still showing 41.
    QVERIFY(!shown()[0]->ready());
    QVERIFY(shown()[0]->picture().isNull());
    QTRY_VERIFY_WITH_TIMEOUT(shown()[0]->ready(), 30000);
    QCOMPARE(shown()[0]->picture(), at_once(shown()[0]));

    // Back to the first: its picture is there at once.
    choose(p.get(), QStringLiteral("41"));
    // No waiting here: the picture drawn for 41 earlier must have been kept for its look.
    QVERIFY(shown()[0]->ready());
    QVERIFY(press(p.get(), QStringLiteral("认识的人")));
    QVERIFY(press(p.get(), QStringLiteral("未设关系 · 阿岚")));
    QTRY_VERIFY_WITH_TIMEOUT(shown().size() == 2 && shown()[0]->ready() && shown()[1]->ready(), 30000);
    // The source of the tie comes first and the target second, the same order as in the heading.
    QCOMPARE(shown()[0]->look(), look_from(R"({"accessory":"hat"})"));
    QCOMPARE(shown()[1]->picture(), at_once(shown()[1]));
    // Faces of the list behind the tie may still be coming in; none may stay waiting.
    QTRY_COMPARE_WITH_TIMEOUT(p->pictures_pending(), 0, 30000);
}

// Creates the QApplication that widgets need. The moc output is included after it because a
// Q_OBJECT class defined in a .cpp file has to be compiled together with that file.
QTEST_MAIN(TestProfiles)
#include "test_profiles.moc"
