// The background buttons show their colours, so the tray tells them apart
// at a glance.
#include "../editor/editor_fixture.h"

#include <QIcon>

namespace {

// Renders the icon at the size the button itself asks for, in a format whose pixels compare
// directly with QRgb values.
QImage icon_image(const QAbstractButton* b)
{
    return b->icon().pixmap(b->iconSize()).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestBackgroundButtons : public QObject {
    Q_OBJECT
private slots:
    void backgrounds_show_their_colour_data();
    void backgrounds_show_their_colour();
};

// The label is the visible button text used to find the button, so a changed caption has to be
// changed here too.
void TestBackgroundButtons::backgrounds_show_their_colour_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("paper") << u"画纸"_s << QColor(0xf5, 0xf5, 0xed);
    QTest::newRow("peach") << u"蜜桃"_s << QColor(0xef, 0xb0, 0x9e);
    QTest::newRow("mist") << u"雾蓝"_s << QColor(0xc9, 0xdf, 0xed);
    QTest::newRow("night") << u"夜色"_s << QColor(0x3a, 0x43, 0x54);
}

void TestBackgroundButtons::backgrounds_show_their_colour()
{
    QFETCH(QString, label);
    QFETCH(QColor, colour);
    // Declared before the window, so it is destroyed after it.
    DataDir data;
    EditorWindow w;
    w.choose_group(u"bg"_s);
    QAbstractButton* b = find_button(panel(w), label);
    QVERIFY(b);
    const QImage image = icon_image(b);
    QVERIFY2(!image.isNull(), "no picture");
    // Counts exact matches only, alpha included; blended edge pixels do not count, which is why a
    // quarter of the icon is enough.
    int matching = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            matching += image.pixel(x, y) == colour.rgb();
    QVERIFY2(matching > image.width() * image.height() / 4, qPrintable(u"%1 pixels of the colour"_s.arg(matching)));
    // Pressing it still sets the background.
    b->click();
    // name() gives the "#rrggbb" form, so the night row expects "#3a4354".
    QCOMPARE(look_text(w.look(), u"bg"_s, QString()), colour.name());
}

QTEST_MAIN(TestBackgroundButtons)
#include "test_background_buttons.moc"
