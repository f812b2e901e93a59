/*
 * Tests the merging board: a press on a token draws in neighbours of the same level, raises the
 * pressed cell by one level and refills the emptied cells from a random source. The fixture
 * replaces that source with a list of prepared draws, which makes the outcome of a move
 * predictable. The board is five cells wide and indexed row by row, with cell 0 blocked. A
 * successful move rebuilds the page, so widgets have to be looked up again afterwards. Of the
 * board's state the best score reaches the store, while a new panel starts with a fresh grid and
 * score.
 */
#include "activities_fixture.h"

#include "activities/page_kit.h"

#include <QAbstractAnimation>
#include <QPropertyAnimation>
#include <QLabel>

namespace {

// A panel on the board page, with a random source that hands out `draws`.
struct Board : PanelFixture {
    QList<double> draws;
    Board()
    {
        show();
        // Draws are taken from the front. Once the list is empty the source gives 0.0, which
        // refills a cell with level 1, so tests that set no draws are predictable too. The lambda
        // holds `this`, so the fixture must stay where it was built.
        panel->random = [this] { return draws.isEmpty() ? 0.0 : draws.takeFirst(); };
        QVERIFY(press(panel.get(), u"合成棋盘"_s));
        settle();
    }
    // The tile of a cell, in index order.
    QAbstractButton* tile(int index) const
    {
        QWidget* grid = panel->findChild<QWidget*>(u"BoardGrid"_s);
        return grid ? grid->findChildren<QAbstractButton*>().value(index) : nullptr;
    }
    QString feedback() const { return panel->findChild<QLabel*>(u"BoardFeedback"_s)->text(); }
    QList<int> start() const { return QList<int>(MergeBoard::START.begin(), MergeBoard::START.end()); }
    QImage icon_of(const QAbstractButton* b) const { return b->icon().pixmap(QSize(25, 25)).toImage(); }
    // Takes the same way through QIcon at 25 by 25 as icon_of(), so that the two images can be
    // compared pixel by pixel.
    QImage token_icon(const char* key) const
    {
        return QIcon(QPixmap::fromImage(PageKit::render_icon(QString::fromUtf8(key)))).pixmap(QSize(25, 25)).toImage();
    }
};

} // namespace

class TestMergeBoard : public QObject {
    Q_OBJECT
private slots:
    void first_move_takes_in_three_neighbours();
    void refills_follow_the_random_source_data();
    void refills_follow_the_random_source();
    void lone_token_moves_nothing();
    void rows_do_not_wrap_data();
    void rows_do_not_wrap();
    void tiles_show_tokens_and_the_blocked_cell();
    void restart_keeps_the_best();
    void best_that_cannot_be_saved_stays_in_memory();
    void performer_bounces_and_stays_centred();
};

void TestMergeBoard::first_move_takes_in_three_neighbours()
{
    Board b;
    QCOMPARE(b.panel->board().grid(), b.start());
    QCOMPARE(b.feedback(), u"点一颗棋子，附近的同级伙伴会聚过来！"_s);
    b.tile(1)->click();
    b.settle();
    // The pressed cell 1 goes from level 1 to 2, fed by cells 2, 5 and 6. Cell 0 is a neighbour as
    // well but is blocked and stays 0.
    QCOMPARE(b.panel->board().grid()[0], 0);
    QCOMPARE(b.panel->board().grid()[1], 2);
    QCOMPARE(b.panel->board().score(), 40);
    QCOMPARE(b.panel->board().best(), 40);
    QCOMPARE(b.panel->message(), u"合成 2 级！＋40 分"_s);
    QVERIFY(b.feedback().contains(u"合成"_s));
    QCOMPARE(b.status(), b.panel->message());
    QVERIFY(b.panel->findChild<QLabel*>(u"BoardFeedback"_s)->parentWidget() ==
            b.panel->findChild<QWidget*>(u"BoardPerformer"_s)->parentWidget());
    // The rest of the board is as it was.
    for (int i : {3, 4, 7, 8, 9, 10, 11, 12, 13, 24})
        QCOMPARE(b.panel->board().grid()[i], b.start()[i]);
    // A panel made after the move still begins with START, so the merge changed this board's own
    // copy of the grid.
    QCOMPARE(ActivitiesPanel().board().grid(), b.start());
    // The best score went to the store.
    QCOMPARE(read_activities(read_all(b.store()))->best, 40);
}

void TestMergeBoard::refills_follow_the_random_source_data()
{
    QTest::addColumn<QList<double>>("draws");
    QTest::addColumn<QList<int>>("cells"); // cells 2, 5 and 6 afterwards
    // A draw below 0.75 gives level 1 and one from 0.75 up gives level 2. Draws go to the emptied
    // cells in index order, so 0.75, 0.1 and 0.99 give cells 2, 5 and 6 the levels 2, 1 and 2.
    QTest::newRow("all low") << QList<double>{0.0, 0.5, 0.7499} << QList<int>{1, 1, 1};
    QTest::newRow("three quarters and up are level 2") << QList<double>{0.75, 0.1, 0.99} << QList<int>{2, 1, 2};
}

void TestMergeBoard::refills_follow_the_random_source()
{
    QFETCH(QList<double>, draws);
    QFETCH(QList<int>, cells);
    Board b;
    b.draws = draws;
    b.panel->board().merge(1);
    const QList<int>& grid = b.panel->board().grid();
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE((QList<int>{grid[2], grid[5], grid[6]}), cells);
    // Nothing left over means that all three prepared draws were used.
    QVERIFY(b.draws.isEmpty());
}

void TestMergeBoard::lone_token_moves_nothing()
{
    Board b;
    QWidget* strip = b.panel->findChild<QWidget*>(u"BoardStrip"_s);
    b.tile(13)->click();
    QCOMPARE(b.status(), u"附近没有同级棋子。"_s);
    QCOMPARE(b.panel->board().grid(), b.start());
    QCOMPARE(b.panel->board().score(), 0);
    // The page was not rebuilt.
    QCOMPARE(b.panel->findChild<QWidget*>(u"BoardStrip"_s), strip);
    QCOMPARE(b.feedback(), u"点一颗棋子，附近的同级伙伴会聚过来！"_s);
    // The blocked cell is no move at all.
    QCOMPARE(b.panel->board().merge(0), QString());
    QCOMPARE(b.status(), u"附近没有同级棋子。"_s);
    QCOMPARE(b.panel->board().grid(), b.start());
}

void TestMergeBoard::rows_do_not_wrap_data()
{
    // The index alone makes these pairs look like neighbours: 4 and 5 differ by 1, 9 and 15 by 6,
    // the step to the lower right. In rows of five, though, 4 is row 0, column 4 and 5 is row 1,
    // column 0, so they lie at opposite edges.
    QTest::addColumn<int>("pressed");
    QTest::addColumn<int>("across");
    QTest::newRow("last column, next row's first") << 4 << 5;
    QTest::newRow("first column, last row's end") << 10 << 9;
    QTest::newRow("last column, diagonal into the next row") << 9 << 15;
    QTest::newRow("first column, diagonal into the row above") << 15 << 9;
}

void TestMergeBoard::rows_do_not_wrap()
{
    QFETCH(int, pressed);
    QFETCH(int, across);
    Board b;
    // Level 7 stands in just two cells, so the pressed token could merge with nothing but the one
    // across the edge.
    QList<int> grid(25, 1);
    grid[0] = 0;
    grid[pressed] = 7;
    grid[across] = 7;
    b.panel->board().set_grid(grid);
    // Page 3 is the board. Opening it again builds the tiles from the grid just set.
    b.panel->open_page(3);
    b.tile(pressed)->click();
    QCOMPARE(b.status(), u"附近没有同级棋子。"_s);
    QCOMPARE(b.panel->board().grid(), grid);
}

void TestMergeBoard::tiles_show_tokens_and_the_blocked_cell()
{
    Board b;
    QAbstractButton* blocked = b.tile(0);
    QCOMPARE(blocked->text(), u"×"_s);
    QCOMPARE(blocked->toolTip(), u"阻挡格"_s);
    QVERIFY(!blocked->isEnabled());
    QVERIFY(blocked->icon().isNull());
    QVERIFY(blocked->width() >= 55 && blocked->height() >= 47);
    QCOMPARE(spoken_name(blocked), u"阻挡格"_s);

    QAbstractButton* star = b.tile(1);
    QCOMPARE(star->text(), u"1"_s);
    QCOMPARE(star->toolTip(), u"1 级"_s);
    QVERIFY(star->isEnabled());
    QCOMPARE(b.icon_of(star), b.token_icon("star"));
    // Two different tokens must also give different images, or the comparisons of icons would
    // prove nothing.
    QVERIFY(b.icon_of(star) != b.token_icon("hat"));
    QVERIFY(star->iconSize().width() <= 25);
    QCOMPARE(b.icon_of(b.tile(3)), b.token_icon("ribbon"));
    QCOMPARE(b.icon_of(b.tile(13)), b.token_icon("flower"));
    // A screen reader hears the token the picture shows, not only its level.
    QCOMPARE(spoken_name(star), u"星星 1 级"_s);
    QCOMPARE(spoken_name(b.tile(3)), u"蝴蝶结 2 级"_s);
    QCOMPARE(spoken_name(b.tile(13)), u"花朵 3 级"_s);

    QList<int> grid = b.start();
    // Levels 1 to 5 have their own pictures, and higher ones keep the hat of level 5. Level 12
    // therefore looks like level 5, and its text, tooltip and spoken name have to tell the two
    // apart.
    grid[6] = 4;
    grid[7] = 5;
    grid[8] = 12;
    b.panel->board().set_grid(grid);
    b.panel->open_page(3);
    b.settle();
    QCOMPARE(b.icon_of(b.tile(6)), b.token_icon("heart"));
    QCOMPARE(b.tile(7)->text(), u"5"_s);
    QCOMPARE(b.icon_of(b.tile(7)), b.token_icon("hat"));
    QCOMPARE(b.tile(8)->text(), u"12"_s);
    QCOMPARE(b.tile(8)->toolTip(), u"12 级"_s);
    QCOMPARE(b.icon_of(b.tile(8)), b.token_icon("hat"));
    QCOMPARE(spoken_name(b.tile(6)), u"爱心 4 级"_s);
    QCOMPARE(spoken_name(b.tile(7)), u"礼帽 5 级"_s);
    QCOMPARE(spoken_name(b.tile(8)), u"礼帽 12 级"_s);
}

void TestMergeBoard::restart_keeps_the_best()
{
    Board b;
    b.tile(1)->click();
    b.settle();
    QCOMPARE(b.panel->board().best(), 40);
    QVERIFY(press(b.panel.get(), u"重开棋盘"_s));
    QCOMPARE(b.panel->board().score(), 0);
    QCOMPARE(b.panel->board().best(), 40);
    QCOMPARE(b.panel->board().grid(), b.start());
    QCOMPARE(b.status(), u"新棋盘已就位。"_s);
    QCOMPARE(b.feedback(), u"点一颗棋子，附近的同级伙伴会聚过来！"_s);
    QVERIFY(b.panel->findChildren<QLabel*>().size() > 0);
    bool shown = false;
    for (QLabel* l : b.panel->findChildren<QLabel*>())
        shown = shown || l->text() == u"得分 0 · 最高 40"_s;
    QVERIFY(shown);
    // A lower score than the best saves nothing new.
    b.tile(1)->click();
    b.settle();
    // From the same start the same move gives 40 points again, which equals the best and does not
    // add to it.
    QCOMPARE(b.panel->board().best(), 40);

    ActivitiesPanel again;
    again.setup([] { return Look(); }, [](const Look&) { return true; });
    // The best score comes back from the store; score and grid do not, and start afresh.
    QCOMPARE(again.board().best(), 40);
    QCOMPARE(again.board().score(), 0);
    QCOMPARE(again.board().grid(), b.start());
}

void TestMergeBoard::best_that_cannot_be_saved_stays_in_memory()
{
    Board b;
    b.block_saves();
    b.tile(1)->click();
    b.settle();
    QCOMPARE(b.panel->board().best(), 40);
    QCOMPARE(b.panel->message(), u"合成 2 级！＋40 分（最高分未保存）"_s);
    QVERIFY(b.feedback().endsWith(u"（最高分未保存）"_s));
    // Nothing was saved before the block, so a refused save must not leave a file behind.
    QVERIFY(!QFile::exists(b.store()));
    // The next save that works takes it along.
    b.allow_saves();
    QVERIFY(press(b.panel.get(), u"作品册"_s));
    // Saving a partner writes the best score too, although no further move was made.
    b.save_as(Look(), u"甲"_s);
    QCOMPARE(read_activities(read_all(b.store()))->best, 40);
}

void TestMergeBoard::performer_bounces_and_stays_centred()
{
    Board b;
    QWidget* strip = b.panel->findChild<QWidget*>(u"BoardStrip"_s);
    QWidget* performer = b.panel->findChild<QWidget*>(u"BoardPerformer"_s);
    QLabel* feedback = b.panel->findChild<QLabel*>(u"BoardFeedback"_s);
    QCOMPARE(performer->size(), QSize(155, 128));
    QCOMPARE(feedback->size(), QSize(200, 78));
    QVERIFY(!strip->findChild<QAbstractAnimation*>());
    strip->resize(1000, strip->height());
    // The left edge is half of what 340 leaves free, but at least 8: (1000 - 340) / 2 = 330, while
    // a width of 300 would give -20 and so becomes 8. The feedback starts 156 further right, at
    // 486 and 164.
    QCOMPARE(performer->x(), 330);
    QCOMPARE(feedback->x(), 486);
    QCOMPARE(feedback->y(), 38);
    strip->resize(300, strip->height());
    QCOMPARE(performer->x(), 8);
    QCOMPARE(feedback->x(), 164);

    b.tile(1)->click();
    b.settle();
    // The move has rebuilt the page, so the earlier pointers must not be used any more.
    strip = b.panel->findChild<QWidget*>(u"BoardStrip"_s);
    performer = b.panel->findChild<QWidget*>(u"BoardPerformer"_s);
    // Up to 1 in 0.12 s, back to 8 in 0.18 s, on the performer's top.
    const auto steps = strip->findChildren<QPropertyAnimation*>();
    QCOMPARE(steps.size(), 2);
    QCOMPARE(steps[0]->propertyName(), QByteArray("performer_top"));
    QCOMPARE(steps[0]->targetObject(), strip);
    QCOMPARE(steps[0]->startValue().toInt(), 8);
    QCOMPARE(steps[0]->endValue().toInt(), 1);
    QCOMPARE(steps[0]->duration(), 120);
    QCOMPARE(steps[1]->startValue().toInt(), 1);
    QCOMPARE(steps[1]->endValue().toInt(), 8);
    QCOMPARE(steps[1]->duration(), 180);
    // Waits until the animation objects are gone, not merely stopped, before the resting place is
    // checked.
    QTRY_VERIFY_WITH_TIMEOUT(!strip->findChild<QAbstractAnimation*>(), 30000);
    QCOMPARE(performer->y(), 8);
    // The animated property moves the performer itself.
    strip->setProperty("performer_top", 3);
    QCOMPARE(performer->y(), 3);
    const int start = std::max(8, (strip->width() - 340) / 2);
    QCOMPARE(performer->x(), start);
}

QTEST_MAIN(TestMergeBoard)
#include "test_merge_board.moc"
