/*
 * Checks pictures drawn through a LookPictures queue against ones drawn directly, and what becomes
 * of a queued ask whose context object is deleted. Both tests queue several asks, each with a
 * context and a callback, and then wait in a QTRY macro, which keeps processing events until the
 * condition holds or the time runs out. The callbacks write into locals of the test, so those must
 * outlive the wait.
 */
#include "fixture.h"
#include "render/look_pictures.h"
#include "render/portrait_renderer.h"

#include <QtTest>

#define S QStringLiteral

namespace {

Mark brush(const QList<QPointF>& points, double radius, double feather, bool mirror)
{
    Mark m;
    m.set_tool(S("画笔"));
    m.set_color(S("#3366ccff"));
    m.set_radius(radius);
    m.set_feather(feather);
    m.set_mosaic(1);
    m.set_mirror(mirror);
    m.set_points(points);
    return m;
}

// The picture drawn at once by a renderer of its own.
QImage at_once(const PictureAsk& ask)
{
    PortraitRenderer r;
    r.look = ask.look;
    r.background = ask.background;
    QImage image = r.settled_image(ask.pixels);
    // An empty crop keeps the whole picture; otherwise the crop is in image pixels, so {40, 20,
    // 120, 100} cuts a 120 by 100 piece from the 240 by 198 picture.
    return ask.crop.isEmpty() ? image : image.copy(ask.crop);
}

} // namespace

class TestLookPictures : public QObject {
    Q_OBJECT
private slots:
    void pictures_equal_those_drawn_at_once();
    void a_context_gone_before_its_turn_is_never_drawn();
};

// Drawn one after another by the same renderer, each picture is the one a
// new renderer draws: nothing of the look before stays in it (its ink, its
// outlines, its background).
void TestLookPictures::pictures_equal_those_drawn_at_once()
{
    Fixture fixture;
    Look inked;
    inked.set_marks(S("face"), {brush({{120, 80}, {200, 160}, {260, 120}}, 18, 80, true),
                                brush({{60, 250}, {300, 260}}, 6, 0, false)});
    inked.insert(S("bg"), S("#204060"));
    inked.insert(S("outlineScope"), S("whole"));
    Look plain;
    plain.insert(S("style"), S("bob"));
    plain.insert(S("outlineScope"), S("layer"));
    // Inked and plain looks alternate, so anything left over from one would show in the next.
    const QList<PictureAsk> asks = {{inked, {400, 330}, true, {}, 1},
                                    {plain, {400, 330}, true, {}, 1},
                                    {inked, {240, 198}, false, {40, 20, 120, 100}, 2},
                                    {plain, {400, 330}, false, {}, 1},
                                    {Look(), {200, 165}, true, {}, 1}};
    LookPictures pictures(1);
    QObject context;
    QList<QImage> drawn(asks.size());
    int arrived = 0;
    // The index is captured by value because the loop has ended when the callbacks use it.
    for (qsizetype i = 0; i < asks.size(); ++i)
        pictures.draw(asks[i], &context, [&, i](const QImage& picture) {
            drawn[i] = picture;
            ++arrived;
        });
    // Nothing may count as finished before the wait below processes events.
    QCOMPARE(pictures.pending(), int(asks.size()));
    QTRY_COMPARE_WITH_TIMEOUT(arrived, int(asks.size()), 60000);
    QCOMPARE(pictures.pending(), 0);
    for (qsizetype i = 0; i < asks.size(); ++i) {
        // The reference picture ignores dpr, so the ratio is checked on its own.
        QCOMPARE(drawn[i].devicePixelRatio(), asks[i].dpr);
        COMPARE_IMAGES(drawn[i], at_once(asks[i]), S("picture_%1").arg(i));
    }
}

void TestLookPictures::a_context_gone_before_its_turn_is_never_drawn()
{
    Fixture fixture;
    LookPictures pictures(1);
    QObject kept;
    auto* gone = new QObject;
    QStringList order;
    pictures.draw({Look(), {100, 83}, true, {}, 1}, &kept, [&](const QImage&) { order << S("first"); });
    pictures.draw({Look(), {100, 83}, true, {}, 1}, gone, [&](const QImage&) { order << S("gone"); });
    pictures.draw({Look(), {100, 83}, true, {}, 1}, &kept, [&](const QImage&) { order << S("last"); });
    // Deleted before the wait, while its ask is still queued between two live ones.
    delete gone;
    // Waits on the pending count, since the dropped ask must leave the queue without a callback.
    QTRY_COMPARE_WITH_TIMEOUT(pictures.pending(), 0, 30000);
    // The extra parentheses keep the comma in the braces from splitting the macro's arguments.
    QCOMPARE(order, (QStringList{S("first"), S("last")}));
}

QTEST_MAIN(TestLookPictures)
#include "test_look_pictures.moc"
