/*
 * Checks where FlowLayout breaks its lines, first by arithmetic on boxes of a known size and then
 * inside a real window. The first and last tests call heightForWidth and setGeometry directly on a
 * holder that is never shown. The middle one leaves both to a QVBoxLayout and reads the resulting
 * height.
 */
#include "editor/flow_layout.h"

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Five 50 x 20 boxes in a flow row with 6 pixels between them.
struct Fixture {
    // Declared before flow, whose initializer takes its address.
    QWidget holder;
    FlowLayout* flow = new FlowLayout(&holder, 6);
    QList<QWidget*> boxes;
    Fixture()
    {
        for (int i = 0; i < 5; ++i) {
            auto* box = new QWidget;
            box->setFixedSize(50, 20);
            flow->addWidget(box);
            boxes << box;
        }
    }
};

} // namespace

class TestFlowLayout : public QObject {
    Q_OBJECT
private slots:
    void wraps_when_width_runs_out_data();
    void wraps_when_width_runs_out();
    void grows_a_vertical_box_by_its_lines();
    void skips_hidden_items();
};

void TestFlowLayout::wraps_when_width_runs_out_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("per_line");
    // 5 * 50 + 4 * 6 = 274, so 273 pushes the fifth box onto a second line.
    QTest::newRow("all on one line") << 274 << 5;
    QTest::newRow("one pixel short") << 273 << 4;
    QTest::newRow("two per line") << 120 << 2;
    // A box wider than the row still gets a line, with no empty line before it.
    QTest::newRow("narrower than one item") << 30 << 1;
}

void TestFlowLayout::wraps_when_width_runs_out()
{
    QFETCH(int, width);
    QFETCH(int, per_line);
    Fixture f;
    // Rounds up: two per line give (5 + 1) / 2 = 3 lines, 72 pixels high.
    const int lines = (5 + per_line - 1) / per_line;
    QCOMPARE(f.flow->heightForWidth(width), lines * 20 + (lines - 1) * 6);
    f.flow->setGeometry(QRect(0, 0, width, f.flow->heightForWidth(width)));
    for (int i = 0; i < 5; ++i) {
        const QRect g = f.boxes[i]->geometry();
        QCOMPARE(g.top(), (i / per_line) * 26);
        QCOMPARE(g.left(), (i % per_line) * 56);
        // QRect::right() is left + width - 1, hence the strict comparison. At width 30 the box
        // sticks out, so its own 50 pixels are the limit.
        QVERIFY(g.right() < std::max(width, g.width()));
    }
}

void TestFlowLayout::grows_a_vertical_box_by_its_lines()
{
    QWidget window;
    auto* box = new QVBoxLayout(&window);
    box->setContentsMargins(0, 0, 0, 0);
    auto* row = new QWidget;
    auto* flow = new FlowLayout(row, 6);
    for (int i = 0; i < 5; ++i) {
        auto* b = new QWidget;
        b->setFixedSize(50, 20);
        flow->addWidget(b);
    }
    box->addWidget(row);
    // Takes the spare height, so the row gets no more than its lines need.
    box->addStretch(1);
    window.resize(120, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(row->height(), 3 * 20 + 2 * 6);
    window.resize(400, 300);
    // The new layout arrives through events, so the comparison is retried.
    QTRY_COMPARE(row->height(), 20);
}

void TestFlowLayout::skips_hidden_items()
{
    Fixture f;
    f.boxes[0]->hide();
    f.boxes[1]->hide();
    f.flow->setGeometry(QRect(0, 0, 200, 100));
    QCOMPARE(f.boxes[2]->geometry().topLeft(), QPoint(0, 0));
    // Three boxes left: 3 * 50 + 2 * 6 fit into 162.
    QCOMPARE(f.flow->heightForWidth(162), 20);
}

QTEST_MAIN(TestFlowLayout)
#include "test_flow_layout.moc"
