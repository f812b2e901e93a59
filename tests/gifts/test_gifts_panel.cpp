/*
 * Drives the gifts panel the way a user would, by pressing buttons and switches, and compares what
 * it shows with its models and with the JSON store on disk. A test puts its store into a DataDir
 * before it builds a Panel, because the panel's first state is expected to come from that file.
 * Time is a number the test sets through p.now, so cooldowns are checked without waiting them out.
 * After a change, settle() is called before the store is read back. Controls are found by their
 * visible Chinese text, so a change of wording in the panel has to be made here too.
 */
#include "gifts_fixture.h"

#include "../recipe/store_fixture.h"

#include "render/portrait_renderer.h"

#include <QApplication>
#include <QDir>

namespace {

// Call this before the Panel is built; the tests take the stock they see at the start from this
// file.
void write_store(const DataDir& data, const char* json)
{
    write_all(data.path(STORE), QByteArray(json));
}

// Makes the store unwritable: the temporary file cannot be created.
void block_store(const DataDir& data)
{
    // A folder already holding the temporary file's name makes opening that name for writing fail,
    // even for root, where permission bits would not. A failed QVERIFY returns from this helper
    // alone: the test is marked as failed, but its body goes on.
    QVERIFY(QDir(data.dir.path()).mkdir(STORE + QStringLiteral(".tmp")));
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data is no test itself: it
// runs first and gives the rows for the slot of the same name without the ending, which reads them
// with QFETCH. Renaming one of a pair means renaming the other.
class TestGiftsPanel : public QObject {
    Q_OBJECT
private slots:
    void claim_button_counts_down();
    void clock_set_back_leaves_claims_open_data();
    void clock_set_back_leaves_claims_open();
    void trying_on_in_the_editor_keeps_the_panel_open();
    void worn_item_is_withheld_and_used_up_stays_at_zero();
    void rarity_filter_chooses_cards();
    void one_click_pick_data();
    void one_click_pick();
    void two_hearts_make_a_hat_that_is_no_material();
    void material_buttons_follow_the_choice();
    void switches_clear_the_materials();
    void keyboard_press_keeps_the_focus_data();
    void keyboard_press_keeps_the_focus();
    void failed_save_restores_state_data();
    void failed_save_restores_state();
    void malformed_store_reads_empty_and_stays_data();
    void malformed_store_reads_empty_and_stays();
    void special_files_are_refused_at_once_data();
    void special_files_are_refused_at_once();
    void every_control_has_a_name_data();
    void every_control_has_a_name();
    void the_window_names_every_control_of_the_view();
    void pages_keep_to_a_centred_column_data();
    void pages_keep_to_a_centred_column();
    void a_large_store_is_read_beside_data();
    void a_large_store_is_read_beside();
    void portraits_come_in_beside_the_interface();
};

// The clock stands at 1000 when the first gift is claimed, so the next is due at 1015: at 1009 the
// button shows 6 seconds, and at 1015 it can be pressed again.
void TestGiftsPanel::claim_button_counts_down()
{
    DataDir data;
    Panel p;
    QVERIFY(p->claim_button());
    QCOMPARE(p->claim_button()->text(), QStringLiteral("领取礼物"));
    QVERIFY(press(p.get(), QStringLiteral("领取礼物")));
    QCOMPARE(p->gifts_model().stock().value(QStringLiteral("star")), 1);
    QVERIFY(label_texts(p.get()).contains(QStringLiteral("收到星星 ×1")));
    QCOMPARE(p->claim_button()->text(), QStringLiteral("下份礼物 · 15 秒"));
    QVERIFY(!p->claim_button()->isEnabled());

    // Only shown panels tick; a hidden one is brought up to date when shown.
    p->show();
    p.now = 1009;
    // The tick comes through the event loop, so the text is polled for instead of compared at
    // once.
    QTRY_COMPARE(p->claim_button()->text(), QStringLiteral("下份礼物 · 6 秒"));
    p->hide();
    p.now = 1015;
    // Long enough for a stray tick to show itself. The clock already says 1015, so a hidden panel
    // that still ticked would have changed the text from 6 seconds.
    QTest::qWait(300);
    QCOMPARE(p->claim_button()->text(), QStringLiteral("下份礼物 · 6 秒"));
    p->show();
    // Compared without polling: show() itself has to bring the button up to date, not the next
    // tick.
    QCOMPARE(p->claim_button()->text(), QStringLiteral("领取礼物"));
    QVERIFY(p->claim_button()->isEnabled());
}

// The wait holds while the stored time is at most one cooldown of 15 seconds ahead. 1015 - 1000 =
// 15 still waits, while 1016 - 1000 = 16 could not come from a claim made by this clock, so
// nothing is left to wait for.
void TestGiftsPanel::clock_set_back_leaves_claims_open_data()
{
    QTest::addColumn<qint64>("ready");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<qint64>("left");

    QTest::newRow("one cooldown ahead waits") << qint64(1015) << qint64(1000) << qint64(15);
    QTest::newRow("further ahead than a cooldown is ready") << qint64(1016) << qint64(1000)
                                                             << qint64(0);
    // 4600 - 1000 = 3600 seconds ahead. Without the limit the user would wait the whole hour.
    QTest::newRow("clock set back an hour") << qint64(4600) << qint64(1000) << qint64(0);
    QTest::newRow("exactly at the time") << qint64(1000) << qint64(1000) << qint64(0);
    QTest::newRow("long past") << qint64(10) << qint64(1000) << qint64(0);
}

void TestGiftsPanel::clock_set_back_leaves_claims_open()
{
    QFETCH(qint64, ready);
    QFETCH(qint64, now);
    QFETCH(qint64, left);
    DataDir data;
    write_all(data.path(STORE), QStringLiteral(R"({"ready":%1,"total":0})").arg(ready).toUtf8());
    Panel p;
    // The panel was built with the fixture's own clock, so the page is built again once the row's
    // time is set.
    p.now = now;
    p->show_page();
    QCOMPARE(p->gifts_model().seconds_left(now), left);
    QCOMPARE(p->claim_button()->isEnabled(), left == 0);
    // The button, the seconds left and the claim itself must agree. A claim that succeeds starts a
    // new cooldown from now, so in the row with 4600 the stored time drops back to 1015.
    QCOMPARE(p->gifts_model().claim(now), left == 0);
    if (left == 0)
        QCOMPARE(p->gifts_model().ready_at(), now + 15);
}

void TestGiftsPanel::trying_on_in_the_editor_keeps_the_panel_open()
{
    DataDir data;
    write_store(data, R"({"stock":{"ribbon":1},"total":2})");
    EditorWindow w;
    GiftsPanel* gifts = nullptr;
    // The window makes the panel through this factory; the captured pointer is how the test
    // reaches it. It stays null until the factory has run, which is why it is checked after the
    // page is opened.
    w.set_gifts_factory([&] { return gifts = new GiftsPanel; });
    w.show();
    QVERIFY(press(&w, QStringLiteral("短发")));
    // Taken after the hair style is chosen and before the gifts page opens, so that undoing the
    // try-on has an exact look to return to.
    const Look before = w.look();
    QVERIFY(press(&w, QStringLiteral("礼物与档案")));
    QVERIFY(gifts && gifts->isVisible());

    QVERIFY(press(gifts, QStringLiteral("蝴蝶结 · N ×1")));
    QCOMPARE(w.look().value(QStringLiteral("accessory")).toString(), QStringLiteral("ribbon"));
    // Trying on changes the accessory and leaves the chosen style as it was.
    QCOMPARE(w.look().value(QStringLiteral("style")), before.value(QStringLiteral("style")));
    QVERIFY(gifts->isVisible());
    QVERIFY(!part(w, u"editor_layout"_s)->isVisible());
    QCOMPARE(gifts->message(), QStringLiteral("已试戴蝴蝶结"));
    // The rebuilt page shows the new look; nothing was used up or saved.
    QCOMPARE(shown_looks(gifts), QList<Look>{w.look()});
    QCOMPARE(gifts->gifts_model().stock().value(QStringLiteral("ribbon")), 1);
    QCOMPARE(read_all(data.path(STORE)), QByteArray(R"({"stock":{"ribbon":1},"total":2})"));
    QCOMPARE(find_button(gifts, QStringLiteral("蝴蝶结 · N ×1"))->toolTip(),
             QStringLiteral("点击试戴蝴蝶结"));

    // One undo is enough to return to the earlier look, so a try-on made from the panel counts as
    // a single step in the editor's history.
    w.undo();
    QCOMPARE(w.look(), before);
    // Shown again, the page is rebuilt from the editor's look of the moment.
    QVERIFY(press(&w, QStringLiteral("捏脸")));
    QVERIFY(press(&w, QStringLiteral("卷双尾")));
    QVERIFY(press(&w, QStringLiteral("礼物与档案")));
    QCOMPARE(shown_looks(gifts), QList<Look>{w.look()});
    QCOMPARE(w.look().value(QStringLiteral("style")).toString(), QStringLiteral("curl"));
    // An item not owned is not worn.
    const Look shown = w.look();
    QVERIFY(!gifts->gifts_model().equip(QStringLiteral("hat")));
    QVERIFY(!gifts->gifts_model().equip(QStringLiteral("glasses")));
    QCOMPARE(w.look(), shown);
}

// A worn item can be used as a material only when that is asked for. With one ribbon in stock and
// the ribbon worn, the first flag turns the usable count from 0 to 1, and the same pair goes from
// refused to crafted.
void TestGiftsPanel::worn_item_is_withheld_and_used_up_stays_at_zero()
{
    DataDir data;
    write_store(data, R"({"stock":{"ribbon":1,"star":1}})");
    const QStringList pair = {QStringLiteral("star"), QStringLiteral("ribbon")};
    Panel p(look_from(R"({"accessory":"ribbon"})"));
    QCOMPARE(p->gifts_model().available(QStringLiteral("ribbon"), false, true), 0);
    QCOMPARE(p->gifts_model().available(QStringLiteral("ribbon"), true, true), 1);
    QVERIFY(!p->gifts_model().craft(pair, false, true));
    // A refused craft takes nothing, not even the star that was free to use.
    QCOMPARE(p->gifts_model().stock().value(QStringLiteral("star")), 1);
    QVERIFY(p->gifts_model().craft(pair, true, true));
    QCOMPARE(p->message(), QStringLiteral("合成成功：花朵 ×1"));
    QCOMPARE(p->gifts_model().stock().value(QStringLiteral("flower")), 1);
    // value() gives 0 for a missing key as well, so contains() is needed to tell an item that was
    // used up from one that was never owned.
    QVERIFY(p->gifts_model().stock().contains(QStringLiteral("star")));
    QCOMPARE(p->gifts_model().stock().value(QStringLiteral("star")), 0);
    p.settle();
    const QJsonObject stock = read_object(data.path(STORE)).value(QStringLiteral("stock")).toObject();
    // The default of -1 serves the same end in the file: a missing entry would read as -1, so 0
    // proves that the used-up item was written.
    QCOMPARE(stock.value(QStringLiteral("star")).toInt(-1), 0);
    QCOMPARE(stock.value(QStringLiteral("ribbon")).toInt(-1), 0);

    // A second panel over the same store has to read back the entries at zero too, or the two
    // stocks would differ.
    Panel again;
    QCOMPARE(again->gifts_model().stock(), p->gifts_model().stock());
    // Used-up items show no card.
    QCOMPARE(card_names(again.get()), QStringList({QStringLiteral("花朵 · R ×1")}));
}

void TestGiftsPanel::rarity_filter_chooses_cards()
{
    DataDir data;
    write_store(data, R"({"stock":{"flower":1,"star":2}})");
    Panel p;
    QCOMPARE(card_names(p.get()), QStringList({QStringLiteral("星星 · N ×2"),
                                               QStringLiteral("花朵 · R ×1")}));
    // The button of the filter in force is disabled, and that is how the page marks it; choosing
    // another filter enables it again.
    QVERIFY(!find_button(p.get(), QStringLiteral("全部"))->isEnabled());

    QVERIFY(press(p.get(), QStringLiteral("N")));
    QCOMPARE(p->gifts_model().rarity(), QStringLiteral("N"));
    QCOMPARE(card_names(p.get()), QStringList({QStringLiteral("星星 · N ×2")}));
    QVERIFY(!find_button(p.get(), QStringLiteral("N"))->isEnabled());
    QVERIFY(find_button(p.get(), QStringLiteral("全部"))->isEnabled());

    QVERIFY(press(p.get(), QStringLiteral("R")));
    QCOMPARE(card_names(p.get()), QStringList({QStringLiteral("花朵 · R ×1")}));
    QVERIFY(press(p.get(), QStringLiteral("花朵 · R ×1")));
    QCOMPARE(p.editor.look.value(QStringLiteral("accessory")).toString(), QStringLiteral("flower"));
    // One press on a card reaches the editor as one write, not several.
    QCOMPARE(p.editor.written.size(), 1);

    // No SS item is in stock, so the filter leaves no cards and the page has to say so instead of
    // staying blank.
    QVERIFY(press(p.get(), QStringLiteral("SS")));
    QVERIFY(card_names(p.get()).isEmpty());
    QVERIFY(label_texts(p.get()).contains(QStringLiteral("当前筛选下还没有礼物。")));
    // The filter outlives a trip to the other tab.
    QVERIFY(press(p.get(), QStringLiteral("角色档案")));
    QVERIFY(press(p.get(), QStringLiteral("礼物")));
    QCOMPARE(p->gifts_model().rarity(), QStringLiteral("SS"));
}

// The pick takes two usable items of one rarity, and they need not be the same item. Each row
// gives the stock, the worn accessory, whether single items may be used, and the pair expected; an
// empty list means that no pair can be made.
void TestGiftsPanel::one_click_pick_data()
{
    QTest::addColumn<QByteArray>("stock");
    QTest::addColumn<QString>("worn");
    QTest::addColumn<bool>("singles");
    QTest::addColumn<QStringList>("picked");

    QTest::newRow("three stars") << QByteArray(R"({"star":3})") << QString() << true
                                 << QStringList{QStringLiteral("star"), QStringLiteral("star")};
    // Star and ribbon are both N, so they make a pair. The star comes first although the store
    // names the ribbon first, so the order does not follow the file.
    QTest::newRow("one of each N item") << QByteArray(R"({"ribbon":1,"star":1})") << QString()
                                        << true
                                        << QStringList{QStringLiteral("star"), QStringLiteral("ribbon")};
    // With singles held back, the lone star and ribbon count as 0 each and N offers nothing.
    // Flowers still have 3 - 1 = 2 to use, which makes a pair.
    QTest::newRow("singles held back skips to flowers")
        << QByteArray(R"({"flower":3,"ribbon":1,"star":1})") << QString() << false
        << QStringList{QStringLiteral("flower"), QStringLiteral("flower")};
    // Holding back applies to each item, not just to items with a count of one: 2 hearts and 2
    // stars leave 1 heart and 1 star, which do not share a rarity.
    QTest::newRow("two stars with singles held back leave one")
        << QByteArray(R"({"heart":2,"star":2})") << QString() << false << QStringList();
    // The worn ribbon leaves 0 usable, so the star has no partner of its rarity.
    QTest::newRow("the worn item is withheld")
        << QByteArray(R"({"ribbon":1,"star":1})") << QStringLiteral("ribbon") << true
        << QStringList();
    QTest::newRow("hats are never picked") << QByteArray(R"({"hat":5})") << QString() << true
                                           << QStringList();
}

void TestGiftsPanel::one_click_pick()
{
    QFETCH(QByteArray, stock);
    QFETCH(QString, worn);
    QFETCH(bool, singles);
    QFETCH(QStringList, picked);
    DataDir data;
    write_all(data.path(STORE), R"({"stock":)" + stock + "}");
    Look look;
    if (!worn.isEmpty())
        look.insert(QStringLiteral("accessory"), worn);
    Panel p(look);
    p->gifts_model().set_singles(singles);
    // An older choice is put in place first, so a row without a pair also proves that the failed
    // pick clears it instead of leaving the heart chosen.
    p->gifts_model().set_materials({QStringLiteral("heart")});
    p->show_page();
    QVERIFY(press(p.get(), QStringLiteral("一键选择")));
    QCOMPARE(p->gifts_model().materials(), picked);
    // A pick that succeeds leaves no message; the chosen materials and the enabled craft button
    // are its answer.
    const QString message = picked.isEmpty() ? QStringLiteral("缺少两件可用的同级材料。") : QString();
    QCOMPARE(p->message(), message);
    QCOMPARE(find_button(p.get(), QStringLiteral("合成"))->isEnabled(), !picked.isEmpty());
}

void TestGiftsPanel::two_hearts_make_a_hat_that_is_no_material()
{
    DataDir data;
    write_store(data, R"({"stock":{"heart":2}})");
    Panel p;
    QVERIFY(!find_button(p.get(), QStringLiteral("合成"))->isEnabled());
    QVERIFY(press(p.get(), QStringLiteral("一键选择")));
    QVERIFY(label_texts(p.get()).contains(QStringLiteral("材料：爱心 ＋ 爱心")));
    QVERIFY(press(p.get(), QStringLiteral("合成")));
    QCOMPARE(p->message(), QStringLiteral("合成成功：礼帽 ×1"));
    QVERIFY(p->gifts_model().materials().isEmpty());
    QVERIFY(label_texts(p.get()).contains(QStringLiteral("材料：待选择")));
    QCOMPARE(card_names(p.get()), QStringList({QStringLiteral("礼帽 · SS ×1")}));
    // The card still has its material button, but disabled: a hat cannot go into a further craft,
    // whatever its count.
    QAbstractButton* pick = pick_button(p.get(), QStringLiteral("礼帽"));
    QVERIFY(pick);
    QVERIFY(!pick->isEnabled());
    QCOMPARE(p->gifts_model().stock().value(QStringLiteral("heart")), 0);

    // A crafting attempt that fails clears the choice and says so.
    p->gifts_model().set_materials({QStringLiteral("hat"), QStringLiteral("hat")});
    p->show_page();
    QVERIFY(press(p.get(), QStringLiteral("合成")));
    QCOMPARE(p->message(), QStringLiteral("合成失败，请确认材料数量。"));
    QVERIFY(p->gifts_model().materials().isEmpty());
    QCOMPARE(p->gifts_model().stock().value(QStringLiteral("hat")), 1);
}

void TestGiftsPanel::material_buttons_follow_the_choice()
{
    DataDir data;
    write_store(data, R"({"stock":{"flower":2,"ribbon":1,"star":2}})");
    Panel p;
    QVERIFY(pick_button(p.get(), QStringLiteral("花朵"))->isEnabled());
    // The buttons are looked up again for every step, since a choice changes which of them are
    // enabled and the page may have been rebuilt since.
    pick_button(p.get(), QStringLiteral("星星"))->click();
    QCOMPARE(p->gifts_model().materials(), QStringList{QStringLiteral("star")});
    QVERIFY(label_texts(p.get()).contains(QStringLiteral("材料：星星")));
    // With one chosen only the same rarity can follow, and no more of an
    // item than can be used.
    QVERIFY(!pick_button(p.get(), QStringLiteral("花朵"))->isEnabled());
    QVERIFY(pick_button(p.get(), QStringLiteral("星星"))->isEnabled());
    QVERIFY(pick_button(p.get(), QStringLiteral("蝴蝶结"))->isEnabled());
    pick_button(p.get(), QStringLiteral("星星"))->click();
    QCOMPARE(p->gifts_model().materials(), (QStringList{QStringLiteral("star"), QStringLiteral("star")}));
    // Both stars are now in the pair, so 2 - 2 = 0 are left to add.
    QVERIFY(!pick_button(p.get(), QStringLiteral("星星"))->isEnabled());
    // A third choice starts a new pair.
    pick_button(p.get(), QStringLiteral("花朵"))->click();
    QCOMPARE(p->gifts_model().materials(), QStringList{QStringLiteral("flower")});

    // Held-back singles cannot be chosen.
    find_check(p.get(), QStringLiteral("包含仅有一个"))->click();
    QVERIFY(!p->gifts_model().singles());
    QVERIFY(!pick_button(p.get(), QStringLiteral("蝴蝶结"))->isEnabled());
    QVERIFY(pick_button(p.get(), QStringLiteral("星星"))->isEnabled());

    // The choice survives the filter and the other tab.
    pick_button(p.get(), QStringLiteral("星星"))->click();
    QVERIFY(press(p.get(), QStringLiteral("N")));
    QVERIFY(press(p.get(), QStringLiteral("角色档案")));
    QVERIFY(press(p.get(), QStringLiteral("礼物")));
    QCOMPARE(p->gifts_model().materials(), QStringList{QStringLiteral("star")});
    // Trying on clears it.
    QVERIFY(press(p.get(), QStringLiteral("星星 · N ×2")));
    QVERIFY(p->gifts_model().materials().isEmpty());
}

void TestGiftsPanel::switches_clear_the_materials()
{
    DataDir data;
    write_store(data, R"({"stock":{"star":3}})");
    Panel p;
    QCheckBox* worn = find_check(p.get(), QStringLiteral("包含已穿戴"));
    QCheckBox* singles = find_check(p.get(), QStringLiteral("包含仅有一个"));
    QVERIFY(worn && singles);
    QVERIFY(!worn->isChecked());
    QVERIFY(singles->isChecked());
    // Something has to be chosen before each click, or the check that the switch clears the
    // materials would pass for an empty list.
    p->gifts_model().set_materials({QStringLiteral("star")});
    worn->click();
    QVERIFY(p->gifts_model().worn());
    QVERIFY(p->gifts_model().materials().isEmpty());
    // Looked up afresh instead of through the pointer above, so the check holds for the box on the
    // page now shown.
    QVERIFY(find_check(p.get(), QStringLiteral("包含已穿戴"))->isChecked());
    p->gifts_model().set_materials({QStringLiteral("star")});
    find_check(p.get(), QStringLiteral("包含仅有一个"))->click();
    QVERIFY(!p->gifts_model().singles());
    QVERIFY(p->gifts_model().materials().isEmpty());
    // Only the stock and the claims are kept; the switches start afresh.
    Panel again;
    QVERIFY(!again->gifts_model().worn());
    QVERIFY(again->gifts_model().singles());
}

void TestGiftsPanel::keyboard_press_keeps_the_focus_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("materials");
    QTest::newRow("one-click pick") << QString() << QStringLiteral("一键选择")
                                    << QStringList{QStringLiteral("star"), QStringLiteral("star")};
    // The material buttons carry the same text on every card, so this row names the card as well;
    // the other two are found by the button text alone.
    QTest::newRow("material of the second card")
        << QStringLiteral("蝴蝶结") << QStringLiteral("选为材料")
        << QStringList{QStringLiteral("ribbon")};
    QTest::newRow("trying on") << QStringLiteral("星星") << QStringLiteral("星星 · N ×3")
                               << QStringList();
}

void TestGiftsPanel::keyboard_press_keeps_the_focus()
{
    QFETCH(QString, card);
    QFETCH(QString, button);
    QFETCH(QStringList, materials);
    DataDir data;
    write_store(data, R"({"stock":{"ribbon":2,"star":3}})");
    Panel p;
    p->show();
    p->activateWindow();
    // Qt reports a focus widget only for the active window, so without this wait the last
    // comparison could fail for reasons outside the panel.
    QVERIFY(QTest::qWaitForWindowActive(p.get()));
    // Finds the control anew on each call. A kept pointer would go on naming the button of the
    // page that the key press replaced.
    const auto target = [&]() -> QAbstractButton* {
        return button == QStringLiteral("选为材料") ? pick_button(p.get(), card)
                                                    : find_button(p.get(), button);
    };
    QVERIFY(target());
    target()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(target(), Qt::Key_Space);
    // Widgets given to deleteLater() are destroyed here, before the focus is checked; otherwise a
    // button of the old page could still hold it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(p->gifts_model().materials(), materials);
    // The same control of the rebuilt page, not one taken down with the old.
    QCOMPARE(QApplication::focusWidget(), target());
}

void TestGiftsPanel::failed_save_restores_state_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("full_disk");
    // Two ways for a save to fail, each tried with a claim and a craft. The blocked temporary file
    // stops the save at its start, the full disk when there is no room for the data.
    for (const bool full : {false, true}) {
        const char* how = full ? "full disk" : "no temporary file";
        QTest::addRow("claim, %s", how) << QStringLiteral("领取礼物") << QStringLiteral("礼物暂不可领取。") << full;
        QTest::addRow("craft, %s", how) << QStringLiteral("合成") << QStringLiteral("合成失败，请确认材料数量。")
                                        << full;
    }
}

void TestGiftsPanel::failed_save_restores_state()
{
    QFETCH(QString, action);
    QFETCH(QString, message);
    QFETCH(bool, full_disk);
    DataDir data;
    FullDisk disk;
    if (full_disk && !disk.mounted())
        QSKIP("mounting a small file system needs root");
    // The data folder is moved before data_path() is asked for the store, so the file is written
    // to, and later read from, the folder that the panel uses.
    if (full_disk)
        set_data_dir(disk.path());
    const QString store = data_path(STORE);
    const QByteArray text = R"({"ready":5,"stock":{"ribbon":1,"star":3},"total":4})";
    write_all(store, text);
    Panel p;
    p->gifts_model().set_materials({QStringLiteral("star"), QStringLiteral("star")});
    p->show_page();
    // The disk is filled only now, after the store has been written and the panel has read it;
    // filled earlier, it would have no room for the store itself.
    if (full_disk)
        QVERIFY(disk.fill());
    else
        block_store(data);
    // Taken before the press, as the state that a failed save has to bring back.
    const auto stock = p->gifts_model().stock();
    QVERIFY(press(p.get(), action));
    p.settle();
    QCOMPARE(p->message(), message);
    QCOMPARE(p->gifts_model().stock(), stock);
    // Had the claim stood, the total would be 5 and the ready time 15 seconds after the clock.
    // Both must be back at the values in the file, or the user would wait for a gift that was
    // never stored.
    QCOMPARE(p->gifts_model().total(), 4);
    QCOMPARE(p->gifts_model().ready_at(), 5);
    // A failed craft clears the choice. After a failed claim either outcome is accepted, as the
    // claim does not concern the materials.
    QVERIFY(p->gifts_model().materials().isEmpty() || action == QStringLiteral("领取礼物"));
    QCOMPARE(read_all(store), text);
    QVERIFY(p->claim_button()->isEnabled());
}

// The last column tells whether reading lost anything, in which case the old file has to be kept
// as a copy. Valid JSON can lose data as well, so it is not the same as a syntax error.
void TestGiftsPanel::malformed_store_reads_empty_and_stays_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("stock");
    QTest::addColumn<qint64>("ready");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<bool>("unreadable");

    QTest::newRow("not json") << QByteArray(R"({"stock":{"star":)") << QByteArray("{}")
                              << qint64(0) << qint64(0) << true;
    QTest::newRow("a list") << QByteArray(R"([{"stock":{"star":1}}])") << QByteArray("{}")
                            << qint64(0) << qint64(0) << true;
    QTest::newRow("empty file") << QByteArray() << QByteArray("{}") << qint64(0) << qint64(0)
                                << true;
    QTest::newRow("members of the wrong kind")
        << QByteArray(R"({"profiles":[1],"ready":"soon","stock":["star"],"ties":3,"total":null})")
        << QByteArray("{}") << qint64(0) << qint64(0) << true;
    // 1007.9 becomes 1007, 2.5 becomes 2 and 3.7 becomes 3. A negative count becomes 0 and keeps
    // its entry, while the count written as a string is dropped. Something was lost, so the file
    // counts as unreadable.
    QTest::newRow("fractions cut, bad counts dropped")
        << QByteArray(R"({"ready":1007.9,"stock":{"flower":-2,"hat":"1","star":2.5},"total":3.7})")
        << QByteArray(R"({"flower":0,"star":2})") << qint64(1007) << qint64(3) << true;
    // The later value wins, so the stock is 2; the 5 before it is lost, which is enough to want a
    // copy of the file.
    QTest::newRow("a key written twice")
        << QByteArray(R"({"ready":1007,"stock":{"star":5,"star":2},"total":3})") << QByteArray(R"({"star":2})")
        << qint64(1007) << qint64(3) << true;
    QTest::newRow("whole counts") << QByteArray(R"({"ready":1007,"stock":{"star":2},"total":3})")
                                  << QByteArray(R"({"star":2})") << qint64(1007) << qint64(3) << false;
    // Absent members simply read as empty or 0. Nothing was lost, so no copy is expected.
    QTest::newRow("members missing") << QByteArray("{}") << QByteArray("{}") << qint64(0)
                                     << qint64(0) << false;
}

void TestGiftsPanel::malformed_store_reads_empty_and_stays()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, stock);
    QFETCH(qint64, ready);
    QFETCH(qint64, total);
    QFETCH(bool, unreadable);
    DataDir data;
    write_all(data.path(STORE), text);
    Panel p;
    QCOMPARE(p->gifts_model().stock(), stock_of(stock));
    QCOMPARE(p->gifts_model().ready_at(), ready);
    QCOMPARE(p->gifts_model().total(), total);
    QVERIFY(p->profiles_model().profiles().isEmpty());
    QVERIFY(p->profiles_model().ties().isEmpty());
    QCOMPARE(p->message(), QString());
    // Reading a damaged store and moving between the tabs must not write anything: the bytes stay
    // as they are and no copy appears until there is something to save.
    p->show_page(QStringLiteral("角色档案"));
    p->show_page(QStringLiteral("礼物"));
    QCOMPARE(read_all(data.path(STORE)), text);
    // Lists the folder again on each call, as it is asked before the first claim, after it and
    // after the second.
    const auto copies = [&] { return QDir(data.dir.path()).entryList({QStringLiteral("*.unreadable")}); };
    QVERIFY(copies().isEmpty());
    // The next claim writes a whole store in place of it, keeping a store
    // it could not read beside it: every profile, tie and item it held.
    QVERIFY(p->gifts_model().claim(2000));
    p.settle();
    QCOMPARE(read_object(data.path(STORE)).value(QStringLiteral("total")).toInt(), total + 1);
    QCOMPARE(copies().size(), unreadable ? 1 : 0);
    if (unreadable) {
        QCOMPARE(read_all(data.path(copies().constFirst())), text);
        QCOMPARE(p->message(), QStringLiteral("原来无法完整读取的档案文件已另存为 ") + copies().constFirst());
    }
    // 2000 + 15 = 2015 is the earliest time for the next claim. The store on disk is whole by now,
    // so this save adds no second copy and the notice about the first is gone.
    QVERIFY(p->gifts_model().claim(2015));
    p.settle();
    QCOMPARE(copies().size(), unreadable ? 1 : 0);
    QVERIFY(!p->message().contains(QStringLiteral("另存为")));
}

void TestGiftsPanel::special_files_are_refused_at_once_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("fifo");
    QTest::newRow("gifts store a FIFO") << STORE << true;
    QTest::newRow("gifts store a folder") << STORE << false;
    QTest::newRow("gallery a FIFO") << BOOK << true;
}

void TestGiftsPanel::special_files_are_refused_at_once()
{
    QFETCH(QString, name);
    QFETCH(bool, fifo);
    DataDir data;
    const QString path = data.path(name);
    if (fifo)
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    else
        QVERIFY(QDir().mkdir(path));
    // Only the store decides whether claims and profiles can be saved. With the FIFO in the
    // gallery's place both still succeed, so the expected messages depend on this.
    const bool store = name == STORE;
    {
        // Waiting on the FIFO would hang here; the guard notes it instead.
        const FifoGuard guard(path);
        Panel p;
        QVERIFY(press(p.get(), QStringLiteral("领取礼物")));
        p.settle();
        QCOMPARE(p->message(), store ? QStringLiteral("礼物暂不可领取。") : QStringLiteral("收到星星 ×1"));
        QCOMPARE(p->gifts_model().total(), store ? 0 : 1);
        QVERIFY(press(p.get(), QStringLiteral("角色档案")));
        // One person is listed in every row, even where the gallery is the FIFO and can give none.
        QCOMPARE(p->profiles_model().people().size(), 1);
        QVERIFY(press(p.get(), QStringLiteral("保存档案")));
        p.settle();
        QCOMPARE(p->message(), store ? QStringLiteral("档案保存失败。") : QStringLiteral("档案已保存。"));
        QVERIFY2(!guard.rescued(), "the panel opened the FIFO and waited on it");
    }
    // Looked at after the panel is gone. The FIFO or folder must still be what it was, neither
    // replaced by a regular file nor set aside under another name.
    QFileInfo kept(path);
    QVERIFY(fifo ? !kept.isFile() && !kept.isDir() && kept.exists() : kept.isDir());
    QVERIFY(QDir(data.dir.path()).entryList({QStringLiteral("*.unreadable")}).isEmpty());
}

// A stock of every gift, so every card shows, and one person in the
// gallery (id "7"), so the people list and a tie have someone to show.
static void fill_every_page(const DataDir& data)
{
    write_store(data, R"({"stock":{"flower":1,"hat":1,"heart":2,"ribbon":1,"star":3}})");
    write_all(data.path(BOOK), R"({"best":0,"book":[{"id":"7","look":{},"name":"阿岚"}]})");
}

void TestGiftsPanel::every_control_has_a_name_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("sheet");
    QTest::addColumn<QString>("detail");
    QTest::newRow("gifts") << u"礼物"_s << 0 << QString();
    QTest::newRow("first sheet") << u"角色档案"_s << 0 << QString();
    QTest::newRow("second sheet") << u"角色档案"_s << 1 << QString();
    QTest::newRow("people") << u"角色档案"_s << 2 << QString();
    // The detail is the id of the person that fill_every_page() puts into the gallery; another id
    // there would leave this row without its person.
    QTest::newRow("one tie") << u"角色档案"_s << 2 << u"7"_s;
}

void TestGiftsPanel::every_control_has_a_name()
{
    QFETCH(QString, page);
    QFETCH(int, sheet);
    QFETCH(QString, detail);
    DataDir data;
    fill_every_page(data);
    Panel p;
    // With one material chosen.
    p->gifts_model().set_materials({u"star"_s});
    p->profiles_model().set_sheet(sheet);
    p->profiles_model().set_detail(detail);
    p->show_page(page);
    // Controls of the page that was replaced are still children of the panel until their deferred
    // deletion runs, and would be counted and checked along with the new ones.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // An empty page has no unnamed controls, so this makes sure that there is something to check.
    QVERIFY(p->findChildren<QAbstractButton*>().size() > 3);
    const QStringList unnamed = unnamed_controls(p.get());
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u", "_s)));
}

void TestGiftsPanel::the_window_names_every_control_of_the_view()
{
    DataDir data;
    fill_every_page(data);
    EditorWindow w;
    w.set_gifts_factory([] { return new GiftsPanel; });
    w.show();
    // Through the top bar and the panel's own buttons, as a user goes.
    const QStringList presses = {u"礼物与档案"_s, u"角色档案"_s, u"喜好与习惯"_s, u"认识的人"_s,
                                 u"未设关系 · 阿岚"_s};
    for (const QString& text : presses) {
        QVERIFY2(press(&w, text), qPrintable(text));
        QCoreApplication::processEvents();
        QVERIFY(!part(w, u"editor_layout"_s)->isVisible());
        const QStringList unnamed = unnamed_controls(&w);
        QVERIFY2(unnamed.isEmpty(), qPrintable(text + u": "_s + unnamed.join(u", "_s)));
    }
    // This button belongs to the page of a single tie, so finding it proves that the presses went
    // all the way.
    QVERIFY(find_button(&w, u"返回认识的人"_s));
}

void TestGiftsPanel::pages_keep_to_a_centred_column_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("sheet");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<int>("width");
    for (int width : {900, 1896}) {
        QTest::addRow("gifts at %d", width) << u"礼物"_s << 0 << QString() << width;
        QTest::addRow("sheet at %d", width) << u"角色档案"_s << 0 << QString() << width;
        QTest::addRow("people at %d", width) << u"角色档案"_s << 2 << QString() << width;
        QTest::addRow("one tie at %d", width) << u"角色档案"_s << 2 << u"7"_s << width;
    }
}

void TestGiftsPanel::pages_keep_to_a_centred_column()
{
    QFETCH(QString, page);
    QFETCH(int, sheet);
    QFETCH(QString, detail);
    QFETCH(int, width);
    DataDir data;
    fill_every_page(data);
    Panel p;
    p->resize(width, 900);
    p->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.get()));
    p->profiles_model().set_sheet(sheet);
    p->profiles_model().set_detail(detail);
    p->show_page(page);
    // Rebuilt once more after a resize: the new page must follow the width
    // the panel already has, not only the next resize.
    p->resize(width + 20, 900);
    p->resize(width, 900);
    p->show_page(page);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // Half of the spare width goes to each side: a panel 100 pixels wider than PAGE_WIDTH gives an
    // inset of 50. A panel narrower than the column gives 0, not a negative inset.
    const int inset = std::max(0, (width - PAGE_WIDTH) / 2);
    // The tab row above the scroll area and the page inside it keep to the
    // column, the tab row at its left edge.
    QCOMPARE(find_button(p.get(), QStringLiteral("礼物"))->mapTo(p.get(), QPoint()).x(), inset);
    const QRect span = controls_span(p.get());
    QCOMPARE(span.left(), inset);
    // QRect::right() is left + width - 1, so controls that fill the column exactly end at inset +
    // PAGE_WIDTH - 1 and still pass.
    QVERIFY2(span.right() < inset + PAGE_WIDTH, qPrintable(QString::number(span.right())));
}

void TestGiftsPanel::a_large_store_is_read_beside_data()
{
    QTest::addColumn<bool>("readable");
    QTest::newRow("a readable store") << true;
    QTest::newRow("a store cut short") << false;
}

// A store too large to read in a frame or two is read beside the interface:
// the pages wait with "正在读取…", and a change asked for meanwhile waits for
// the record and is made on it, keeping a store it could not read beside it.
void TestGiftsPanel::a_large_store_is_read_beside()
{
    QFETCH(bool, readable);
    DataDir data;
    QByteArray text = R"({"profiles":{)";
    // An entry with a five-digit key takes 28 bytes in UTF-8, so 60000 of them come to about 1.67
    // million bytes, well over the 1048576 checked below.
    for (int i = 0; i < 60000; ++i)
        text += (i ? "," : "") + QByteArray(R"(")") + QByteArray::number(i) + R"(":{"名字":"角色"})";
    text += R"(},"ready":0,"stock":{"star":2},"total":5})";
    QVERIFY(text.size() > (1 << 20));
    // Dropping the closing brace makes the whole text invalid JSON, although every profile in it
    // is still complete.
    if (!readable)
        text.chop(1);
    write_all(data.path(STORE), text);
    Panel p;
    QVERIFY(p->findChild<QLabel*>(QStringLiteral("loading")));
    QVERIFY(!p->claim_button());
    QVERIFY(p->gifts_model().claim(2000));
    // Compared straight after the claim, so claim() returns only once the record is there. The
    // readable store gives 5 + 1 = 6; the one cut short starts from an empty record and gives 1.
    QCOMPARE(p->gifts_model().total(), readable ? 6 : 1);
    p.settle();
    QTRY_VERIFY(p->claim_button());
    QVERIFY(!p->findChild<QLabel*>(QStringLiteral("loading")));
    QCOMPARE(read_object(data.path(STORE)).value(QStringLiteral("total")).toInt(), readable ? 6 : 1);
    // The profiles must come through the rewrite. A claim made on an empty record while the file
    // was still being read would have wiped out all 60000.
    QCOMPARE(read_object(data.path(STORE)).value(QStringLiteral("profiles")).toObject().size(),
             readable ? 60000 : 0);
    const QStringList copies = QDir(data.dir.path()).entryList({QStringLiteral("*.unreadable")});
    QCOMPARE(copies.size(), readable ? 0 : 1);
    if (!readable)
        QCOMPARE(read_all(data.path(copies.constFirst())), text);
}

namespace {

// The portrait of the gifts page (the one shown).
LookPortrait* gifts_portrait(GiftsPanel* panel)
{
    // isHidden() tells whether the widget itself was hidden, so it works although the test does
    // not show the panel; isVisible() would be false for every portrait then.
    for (LookPortrait* v : panel->findChildren<LookPortrait*>())
        if (!v->isHidden())
            return v;
    return nullptr;
}

// What the portrait shows once complete: the look drawn at once, with its
// background, at the portrait's size in device pixels.
QImage drawn_at_once(const LookPortrait* view)
{
    PortraitRenderer r;
    r.look = view->look();
    // QImage comparison takes in the size, so on a scaled screen a picture of the plain widget
    // size would differ from the portrait's.
    return r.settled_image(view->size() * qApp->devicePixelRatio());
}

} // namespace

// The portrait is drawn beside the interface thread: the page shows
// "正在绘制…" until it comes, then the picture drawn at once; a try-on shows
// the character's last picture until the new one comes, and a page built
// again over the same look shows its picture at once.
void TestGiftsPanel::portraits_come_in_beside_the_interface()
{
    DataDir data;
    write_store(data, R"({"stock":{"ribbon":1}})");
    Panel p(Look{{QStringLiteral("style"), QStringLiteral("bob")}});
    LookPortrait* first = gifts_portrait(p.get());
    QVERIFY(first);
    // The event loop has not run since the panel was built, so a picture already present here
    // would have been drawn on the interface thread.
    QVERIFY(!first->ready());
    QVERIFY(first->picture().isNull());
    QTRY_VERIFY_WITH_TIMEOUT(first->ready(), 30000);
    QCOMPARE(p->pictures_pending(), 0);
    QCOMPARE(first->picture(), drawn_at_once(first));
    // Kept as an image of its own, because the try-on below builds the page again and the old
    // portrait goes with it.
    const QImage before = first->picture();

    QVERIFY(press(p.get(), QStringLiteral("蝴蝶结 · N ×1")));
    LookPortrait* worn = gifts_portrait(p.get());
    QCOMPARE(worn->look().value(QStringLiteral("accessory")).toString(), QStringLiteral("ribbon"));
    QVERIFY(!worn->ready());
    QCOMPARE(worn->picture(), before);
    QTRY_VERIFY_WITH_TIMEOUT(worn->ready(), 30000);
    QCOMPARE(worn->picture(), drawn_at_once(worn));
    // Makes sure that the ribbon shows at all; otherwise a portrait that kept its old picture
    // could pass the checks above.
    QVERIFY(worn->picture() != before);

    // The filter rebuilds the page without touching the look. The picture has to be there at once
    // with none pending, so it is reused and not drawn a second time.
    QVERIFY(press(p.get(), QStringLiteral("R")));
    LookPortrait* again = gifts_portrait(p.get());
    QVERIFY(again->ready());
    QCOMPARE(p->pictures_pending(), 0);
    QCOMPARE(again->picture(), worn->picture());
}

// Supplies main() with a QApplication, which the widgets need. The include after it brings in the
// moc output, required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestGiftsPanel)
#include "test_gifts_panel.moc"
