// The eyedropper on the hair's flat tone gives back the colour the hair was
// given: the artwork shows the chosen colour, so picking it changes nothing.
#include "../editor/editor_fixture.h"

#include <QJsonObject>

namespace {

// The same colour as the "bg" value in the look loaded below. If the two drifted apart, the
// background could be taken for the hair's flat tone.
const QColor BACKDROP(0x3a, 0x43, 0x54);

// A point of the preview inside the most common colour other than the
// backdrop, with its whole neighbourhood that colour (no line or edge).
QPoint flat_point(const QImage& image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != BACKDROP.rgb())
                ++counts[image.pixel(x, y)];
    // The backdrop was left out of the table, so its count reads 0 and any other colour beats it.
    QRgb flat = BACKDROP.rgb();
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(flat))
            flat = it.key();
    // Starting 2 pixels in from each border keeps the 5 x 5 neighbourhood inside the image.
    for (int y = 2; y < image.height() - 2; ++y)
        for (int x = 2; x < image.width() - 2; ++x) {
            bool inside = true;
            for (int dy = -2; dy <= 2 && inside; ++dy)
                for (int dx = -2; dx <= 2 && inside; ++dx)
                    inside = image.pixel(x + dx, y + dy) == flat;
            if (inside)
                return {x, y};
        }
    // No pixel had a uniform neighbourhood; the caller recognises this by the negative x.
    return {-1, -1};
}

} // namespace

class TestHairPick : public QObject {
    Q_OBJECT
private slots:
    void picking_the_hair_gives_its_channels_data();
    void picking_the_hair_gives_its_channels();
};

// The "shown" value serves twice, as the layer left out of the hidden set and as the group opened
// in the editor, so it must be valid for both.
void TestHairPick::picking_the_hair_gives_its_channels_data()
{
    QTest::addColumn<QString>("shown"); // the one hair layer left visible
    QTest::addColumn<int>("hue");
    QTest::addColumn<int>("sat");
    QTest::addColumn<int>("value");
    QTest::newRow("default back") << u"style"_s << 165 << 100 << 100;
    QTest::newRow("blonde front") << u"fringe"_s << 48 << 45 << 98;
    QTest::newRow("red back") << u"style"_s << 0 << 90 << 85;
    QTest::newRow("violet front") << u"fringe"_s << 275 << 60 << 80;
    QTest::newRow("pastel pink back") << u"style"_s << 340 << 30 << 100;
    QTest::newRow("dark brown front") << u"fringe"_s << 25 << 60 << 30;
    // Greys keep the hue the look has.
    QTest::newRow("white back") << u"style"_s << 200 << 0 << 100;
}

void TestHairPick::picking_the_hair_gives_its_channels()
{
    QFETCH(QString, shown);
    QFETCH(int, hue);
    QFETCH(int, sat);
    QFETCH(int, value);
    DataDir data;
    EditorWindow w;
    // Hides every listed layer but the tested one, so that its fill is the most common colour
    // besides the backdrop. A layer missing from this list would stay visible and could win
    // instead.
    QJsonObject hidden;
    for (const char* key : {"style", "fringe", "body", "legs", "bottom", "rear", "face", "expr", "lashes",
                            "mouth", "ears", "cloth", "hands", "accessory"})
        if (QLatin1String(key) != shown)
            hidden.insert(QLatin1String(key), true);
    Look look = look_from(R"({"bg":"#3a4354"})");
    look.insert(u"hue"_s, hue);
    look.insert(u"hairSat"_s, sat);
    look.insert(u"hairValue"_s, value);
    look.insert(u"hidden"_s, hidden);
    w.document().load(look);
    w.choose_group(shown);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QPoint at = flat_point(w.preview_image());
    QVERIFY2(at.x() >= 0, "no flat hair in the preview");
    QVERIFY(press(&w, u"吸管"_s));
    w.on_draw_input(EditorWindow::Pointer::Press, at, Qt::LeftButton);
    // Carries out pending deleteLater() calls now, as the test does not return to an event loop
    // before its checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // One press must both take the colour and end the sampling mode.
    QVERIFY(!w.state().sampling_hair());
    const int h = w.look().value(u"hue"_s).toInt(), s = w.look().value(u"hairSat"_s).toInt();
    const int v = w.look().value(u"hairValue"_s).toInt();
    const QString got = u"picked %1/%2/%3 at %4,%5"_s.arg(h).arg(s).arg(v).arg(at.x()).arg(at.y());
    // Hue wraps, so 359 picked for 0 is a turn of 1 and passes. Each channel may be off by one
    // step for rounding through 8-bit colour.
    const int turn = std::abs(h - hue) % 360;
    QVERIFY2(std::min(turn, 360 - turn) <= 1 && std::abs(s - sat) <= 1 && std::abs(v - value) <= 1, qPrintable(got));
}

QTEST_MAIN(TestHairPick)
#include "test_hair_pick.moc"
