#include "activities/figure_surface.h"

#include <QPainter>
#include <QTest>

using namespace Qt::StringLiterals;

class TestFigurePainter : public QObject {
    Q_OBJECT
private slots:
    void pictures_arrive_for_the_size_shown();
    void figures_gone_meanwhile_are_passed_over();
    void the_surface_draws_over_its_items();
};

void TestFigurePainter::pictures_arrive_for_the_size_shown()
{
    FigurePainter painter;
    Look look;
    look.insert(u"style"_s, u"bob"_s);
    PortraitFigure figure(look, {}, &painter);
    figure.resize(200, 165);
    QVERIFY(figure.picture().isNull());
    QCOMPARE(painter.pending(), 1);
    // Asked again while on its way: still one job.
    figure.picture();
    QCOMPARE(painter.pending(), 1);
    // The size changes before the picture comes: the stale one is asked again.
    figure.resize(120, 99);
    QTRY_VERIFY_WITH_TIMEOUT((figure.picture(), figure.ready()), 30000);
    QCOMPARE(figure.picture().size(), QSize(120, 99) * figure.devicePixelRatioF());
    QVERIFY(used_rect(figure.picture()).width() > 40);
    QTRY_COMPARE_WITH_TIMEOUT(painter.pending(), 0, 30000);
}

void TestFigurePainter::figures_gone_meanwhile_are_passed_over()
{
    FigurePainter painter;
    for (int i = 0; i < 5; ++i) {
        // Freed with a picture still on its way; the next one may take its place in memory.
        auto* gone = new PortraitFigure(Look(), {}, &painter);
        gone->resize(100, 83);
        gone->picture();
        delete gone;
    }
    PortraitFigure kept(Look(), {}, &painter);
    kept.resize(100, 83);
    QTRY_VERIFY_WITH_TIMEOUT((kept.picture(), kept.ready()), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(painter.pending(), 0, 30000);

    // A request whose context is gone delivers nothing.
    bool called = false;
    auto* context = new QObject;
    painter.render(Look(), QSize(40, 33), 1, context, [&](const QImage&) { called = true; });
    delete context;
    QTRY_COMPARE_WITH_TIMEOUT(painter.pending(), 0, 30000);
    QVERIFY(!called);
}

QTEST_MAIN(TestFigurePainter)
void TestFigurePainter::the_surface_draws_over_its_items()
{
    FigureSurface surface;
    surface.resize(120, 80);
    surface.fill = Qt::white;
    surface.draw = [](QPainter& p, QSize) { p.fillRect(0, 0, 120, 80, Qt::green); };
    // A ring around the middle, drawn last.
    surface.draw_over = [](QPainter& p, QSize) { p.fillRect(40, 20, 40, 40, Qt::blue); };
    auto* item = new QWidget;
    item->setAutoFillBackground(true);
    QPalette red = item->palette();
    red.setColor(QPalette::Window, Qt::red);
    item->setPalette(red);
    surface.add_item(item);
    item->setGeometry(30, 10, 60, 60);
    // An item added later lies under the ring too.
    auto* later = new QWidget;
    later->setAutoFillBackground(true);
    later->setPalette(red);
    surface.add_item(later);
    later->setGeometry(0, 0, 50, 50);
    const QImage shot = surface.grab().toImage();
    QCOMPARE(shot.pixelColor(5, 75), QColor(Qt::green));  // beneath everything
    QCOMPARE(shot.pixelColor(85, 65), QColor(Qt::red));   // the item
    QCOMPARE(shot.pixelColor(60, 40), QColor(Qt::blue));  // over the item
    QCOMPARE(shot.pixelColor(45, 25), QColor(Qt::blue));  // over the later one
    // The ring lets the pointer through to what is under it.
    QCOMPARE(surface.childAt(60, 40), item);
}

#include "test_figure_painter.moc"
