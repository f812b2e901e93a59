// The shipped artwork as the renderer places it: the arm stretch, the drawn
// lashes and the drawn glasses must meet the pictures they go with.
#include "../render/fixture.h"
#include "render/portrait_renderer.h"

#include <QTest>

#define S QStringLiteral

namespace {

const QSize SIZE(800, 660); // one pixel per artwork pixel

QImage render_only(const QStringList& layers, Look look = {})
{
    PortraitRenderer r;
    r.look = only(layers, look);
    r.background = false;
    return r.render_image(SIZE).convertToFormat(QImage::Format_ARGB32);
}

bool solid(QRgb px)
{
    return qAlpha(px) > 128;
}

// Leftmost and rightmost solid columns of `image` within the columns of `half`.
QPair<int, int> extent(const QImage& image, QRect half)
{
    int left = half.right() + 1, right = half.left() - 1;
    for (int y = half.top(); y <= half.bottom(); ++y)
        for (int x = half.left(); x <= half.right(); ++x)
            if (solid(image.pixel(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

QRect used(const QImage& image, QRect half)
{
    QRect r;
    for (int y = half.top(); y <= half.bottom(); ++y)
        for (int x = half.left(); x <= half.right(); ++x)
            if (solid(image.pixel(x, y)))
                r |= QRect(x, y, 1, 1);
    return r;
}

int overlap(const QImage& a, const QImage& b, QRect area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += solid(a.pixel(x, y)) && solid(b.pixel(x, y));
    return n;
}

const QRect LEFT(0, 0, 400, 660), RIGHT(400, 0, 400, 660);

Look with_thickness(const QString& cloth, int thickness)
{
    Look look{{S("cloth"), cloth}};
    if (thickness != 100)
        look.insert(S("handThickness"), thickness);
    return look;
}

} // namespace

class TestArtworkFit : public QObject {
    Q_OBJECT

private slots:
    void arms_grow_outward_data();
    void arms_grow_outward();
    void lashes_lie_on_the_lid_data();
    void lashes_lie_on_the_lid();
    void eyes_fit_inside_the_glasses_data();
    void eyes_fit_inside_the_glasses();
};

void TestArtworkFit::arms_grow_outward_data()
{
    QTest::addColumn<QString>("cloth");
    QTest::addColumn<int>("thickness");
    for (const char* cloth : {"shirt", "coat", "dress", "none"})
        for (int thickness : {55, 130, 160})
            QTest::newRow(qPrintable(S("%1 %2").arg(QString::fromLatin1(cloth)).arg(thickness)))
                << QString::fromLatin1(cloth) << thickness;
}

void TestArtworkFit::arms_grow_outward()
{
    QFETCH(QString, cloth);
    QFETCH(int, thickness);
    const QImage plain = render_only({S("hands")});
    const QImage changed = render_only({S("hands")}, with_thickness(cloth, thickness));
    const QImage arm = render_only({S("body"), S("cloth")}, with_thickness(cloth, thickness));
    for (const bool left : {true, false}) {
        const QRect half = left ? LEFT : RIGHT;
        const auto [a0, b0] = extent(plain, half);
        const auto [a1, b1] = extent(changed, half);
        QVERIFY2(a0 <= b0 && a1 <= b1, "no hand drawn");
        // Outward is to the left for the left arm, to the right for the right one.
        const int inner0 = left ? b0 : -a0, inner1 = left ? b1 : -a1;
        const int outer0 = left ? -a0 : b0, outer1 = left ? -a1 : b1;
        const QString where = S("%1 arm: %2..%3 became %4..%5")
                                  .arg(left ? S("left") : S("right"))
                                  .arg(a0).arg(b0).arg(a1).arg(b1);
        if (thickness > 100) {
            QVERIFY2(inner1 <= inner0, qPrintable(S("inner edge moved in; ") + where));
            QVERIFY2(outer1 >= outer0 + (b0 - a0) * (thickness - 100) / 200,
                     qPrintable(S("outer edge did not move out; ") + where));
        } else {
            QVERIFY2(std::abs(inner1 - inner0) <= 1, qPrintable(S("inner edge moved; ") + where));
            QVERIFY2(outer1 <= outer0 - (b0 - a0) * (100 - thickness) / 200,
                     qPrintable(S("outer edge did not move in; ") + where));
        }
        // Still on the sleeve (or the bare arm) it comes out of, along a
        // join that narrows at most as the hand does.
        const int joined = overlap(plain, arm, half), still = overlap(changed, arm, half);
        QVERIFY2(joined > 60 && still * 100 >= joined * std::min(thickness, 100) * 8 / 10,
                 qPrintable(S("hand came off the arm (%1 of %2 pixels joined); ").arg(still).arg(joined) + where));
    }
}

void TestArtworkFit::lashes_lie_on_the_lid_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QString>("lashes");
    for (const char* expr : {"open", "rest"})
        for (const char* lashes : {"single", "fan"})
            QTest::newRow(qPrintable(S("%1 %2").arg(QString::fromLatin1(expr), QString::fromLatin1(lashes))))
                << QString::fromLatin1(expr) << QString::fromLatin1(lashes);
}

void TestArtworkFit::lashes_lie_on_the_lid()
{
    QFETCH(QString, expr);
    QFETCH(QString, lashes);
    const QImage eyes = render_only({S("expr")}, Look{{S("expr"), expr}});
    const QImage lash = render_only({S("lashes")}, Look{{S("lashes"), lashes}});
    int drawn = 0, on_lid = 0, in_eye = 0;
    for (int y = 0; y < SIZE.height(); ++y)
        for (int x = 0; x < SIZE.width(); ++x) {
            if (!solid(lash.pixel(x, y)))
                continue;
            ++drawn;
            const QRgb under = eyes.pixel(x, y);
            if (!solid(under))
                continue;
            // The lid is the dark line work; the white and the iris are lighter.
            if (QColor::fromRgb(under).valueF() < 0.5f)
                ++on_lid;
            else
                ++in_eye;
        }
    QVERIFY(drawn > 300);
    const QString counts = S("%1 lash pixels, %2 on the lid, %3 in the eye").arg(drawn).arg(on_lid).arg(in_eye);
    // The base strokes lie on the lid; the flicks rise above it onto the skin.
    QVERIFY2(on_lid * 2 > drawn, qPrintable(counts));
    QVERIFY2(in_eye * 50 < drawn, qPrintable(counts));
}

void TestArtworkFit::eyes_fit_inside_the_glasses_data()
{
    QTest::addColumn<QString>("expr");
    QTest::newRow("open") << S("open");
    QTest::newRow("rest") << S("rest");
}

void TestArtworkFit::eyes_fit_inside_the_glasses()
{
    QFETCH(QString, expr);
    const QImage eyes = render_only({S("expr")}, Look{{S("expr"), expr}});
    const QImage glasses = render_only({S("accessory")}, Look{{S("accessory"), S("glasses")}});
    QCOMPARE(overlap(eyes, glasses, QRect(QPoint(), SIZE)), 0);
    // Touching no rim, and inside the frame rather than beside or below it.
    for (const QRect& half : {LEFT, RIGHT}) {
        const QRect eye = used(eyes, half), frame = used(glasses, half);
        QVERIFY(!eye.isEmpty());
        QVERIFY2(frame.adjusted(1, 1, -1, -1).contains(eye),
                 qPrintable(S("eye %1,%2 %3x%4").arg(eye.x()).arg(eye.y()).arg(eye.width()).arg(eye.height())));
    }
}

QTEST_MAIN(TestArtworkFit)
#include "test_artwork_fit.moc"
