// The shipped artwork: every file the portrait, the category panel and the
// gift pictures look up by name, in register with the model canvas, and the
// properties the hair colour mixing and the split drawing rely on.
#include "recipe/paths.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>
#include <cmath>

namespace {

// Twice the model canvas in each direction, so coordinates given in model units double here: the
// face pivot (200, 175) is artwork pixel (400, 350).
const QSize ART(800, 660);
// File names are built as hair + form + colour, in that order, for example "twin-flat-h60". The
// three lists multiply to 6 x 4 x 8 = 192 files, so one new entry in a list calls for a whole set
// of pictures.
const QStringList HAIR = {QStringLiteral("twin"), QStringLiteral("bob"), QStringLiteral("curl"),
                          QStringLiteral("fringe-classic"), QStringLiteral("fringe-side"),
                          QStringLiteral("fringe-curl")};
// The empty suffix is the full drawing. The tests read these suffixes as text: one ending in
// "-plain" is excused from having line work and one containing "-flat" from having shade, so
// "-flat-plain" is excused from both.
const QStringList FORMS = {QString(), QStringLiteral("-flat"), QStringLiteral("-plain"),
                           QStringLiteral("-flat-plain")};
// The empty suffix is the default colour, expected at hue 165. The digits after "-h" are parsed as
// the expected hue, so a new stop must keep that spelling.
const QStringList COLOURS = {QString(),           QStringLiteral("-h0"),   QStringLiteral("-h60"),
                             QStringLiteral("-h120"), QStringLiteral("-h180"), QStringLiteral("-h240"),
                             QStringLiteral("-h300"), QStringLiteral("-gray")};
const QStringList LAYERS = {
    QStringLiteral("body-base"),  QStringLiteral("cloth-shirt"), QStringLiteral("cloth-coat"),
    QStringLiteral("cloth-dress"), QStringLiteral("hands-on"),   QStringLiteral("ears-round"),
    QStringLiteral("ears-point"), QStringLiteral("face-soft"),   QStringLiteral("face-round"),
    QStringLiteral("face-heart"), QStringLiteral("face-soft-plain"), QStringLiteral("face-round-plain"),
    QStringLiteral("face-heart-plain"), QStringLiteral("expr-rest"), QStringLiteral("expr-open"),
    QStringLiteral("mouth-small"), QStringLiteral("mouth-smile"), QStringLiteral("legs-short"),
    QStringLiteral("legs-long"), QStringLiteral("bottom-shorts"), QStringLiteral("bottom-trousers"),
    QStringLiteral("bottom-skirt"), QStringLiteral("legs-short-upper"), QStringLiteral("legs-short-end"),
    QStringLiteral("legs-long-upper"), QStringLiteral("legs-long-end"), QStringLiteral("bottom-trousers-upper"),
    QStringLiteral("bottom-trousers-end")};
// These live in the contours/ subfolder, which the callers put in front of the name themselves.
const QStringList CONTOURS = {
    QStringLiteral("rear-pair"),
    QStringLiteral("lashes-single"), QStringLiteral("lashes-fan"), QStringLiteral("accessory-glasses"),
    QStringLiteral("accessory-star"), QStringLiteral("accessory-ribbon"), QStringLiteral("accessory-flower"),
    QStringLiteral("accessory-heart"), QStringLiteral("accessory-hat")};

// Straight, not premultiplied, ARGB32: the pixel loops can read scan lines as QRgb, and colour
// hidden under zero alpha survives to be checked. A file that does not load gives a null image.
QImage art(const QString& name)
{
    return QImage(asset_path(QStringLiteral("assets/%1.png").arg(name)))
        .convertToFormat(QImage::Format_ARGB32);
}

// The bounding box of all pixels with any alpha, faint rims included. The limits start inside out,
// so the first hit sets all four. Without a hit right stays -1 and the result is a null rectangle,
// which callers use as the sign of an empty picture.
QRect used_rect(const QImage& image)
{
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) > 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    // The two-point constructor takes both corners as inside, so a single pixel at (5, 7) gives a
    // 1 x 1 rectangle.
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Drops the colours, so that comparing two results compares silhouettes and picture sizes only.
QImage alpha_of(const QImage& image)
{
    return image.convertToFormat(QImage::Format_Alpha8);
}

// Calls accept once for each pixel of the area, row by row from the top and left to right. Some
// callers use it merely as a loop and collect through their captures, and one keeps a running
// index that depends on this order. The image must be 32 bits per pixel and the area must lie
// within it.
template <typename F>
int count_pixels(const QImage& image, F&& accept, QRect area = {})
{
    // A null area stands for the whole image. For a null image that is empty as well, so the count
    // is 0.
    if (area.isNull())
        area = image.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x)
            if (accept(line[x]))
                ++n;
    }
    return n;
}

// Over half covered, which leaves out the fainter part of anti-aliased edges, where the colour is
// less reliable.
bool opaque(QRgb px)
{
    return qAlpha(px) > 128;
}

// The most common hue (10 degree bins) of the clearly coloured pixels.
int dominant_hue(const QImage& image)
{
    int bins[36] = {};
    // Only the side effect on the bins matters; returning false leaves the count at 0 and it is
    // ignored.
    count_pixels(image, [&](QRgb px) {
        const QColor c = QColor::fromRgb(px);
        // The saturation limit also keeps out greys, whose hue is -1 and would not be a valid bin.
        if (opaque(px) && c.hsvSaturationF() > 0.2f && c.valueF() > 0.3f)
            ++bins[c.hsvHue() / 10 % 36];
        return false;
    });
    // Gives the middle of the fullest bin, so the answer can be 5 degrees from the real hue: hues
    // 160 to 169 all give 165. Equal bins resolve to the lower hue, and a picture with no coloured
    // pixel gives 5.
    return int(std::max_element(std::begin(bins), std::end(bins)) - std::begin(bins)) * 10 + 5;
}

// The shorter way round the colour circle: 350 and 10 differ by 340, which becomes 20.
int hue_distance(int a, int b)
{
    const int d = std::abs(a - b) % 360;
    return std::min(d, 360 - d);
}

// Perceived lightness (CIE L*, 0 to 1) of the opaque pixels: saturated
// colours look lighter than their HSL lightness says.
double mean_lightness(const QImage& image)
{
    // Undoes the sRGB transfer curve, because the luminance weights below hold only for linear
    // light.
    const auto linear = [](int c) {
        const double x = c / 255.0;
        return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    double sum = 0;
    int n = 0;
    count_pixels(image, [&](QRgb px) {
        if (opaque(px)) {
            const double y = 0.2126 * linear(qRed(px)) + 0.7152 * linear(qGreen(px)) + 0.0722 * linear(qBlue(px));
            // The cube root applies above a small threshold and a straight line below it. Pure
            // green has luminance 0.7152 and comes out near 0.88, pure blue has 0.0722 and comes
            // out near 0.32, though HSL gives both 0.5.
            sum += y > 0.008856 ? 1.16 * std::cbrt(y) - 0.16 : 9.033 * y;
            ++n;
        }
        return false;
    });
    // With no opaque pixel the mean is 0 rather than a division by zero.
    return n ? sum / n : 0;
}

// A face's blush: clearly pink pixels.
bool pink(QRgb px)
{
    const QColor c = QColor::fromRgb(px);
    // Pink lies on both sides of hue 0, hence two ranges in the test below. Greys report -1, which
    // the h >= 0 part turns away.
    const int h = c.hsvHue();
    return opaque(px) && (h >= 340 || (h >= 0 && h <= 15)) && c.hsvSaturationF() > 0.25f
           && c.valueF() > 0.6f;
}

// Value is the largest channel, so this means that no channel reaches about 102 of 255. A
// saturated blue is therefore not dark, however dark it looks.
bool dark(QRgb px)
{
    return opaque(px) && QColor::fromRgb(px).valueF() < 0.4f;
}

// Pixels that are the same opaque colour in every colour file of a hair form:
// its ornaments (and any white or grey detail).
QImage ornament_mask(const QString& form)
{
    // The grey file stays out of the comparison, so the mask can serve to judge that file in
    // gray_files_have_no_colour.
    QList<QImage> files;
    for (const QString& colour : COLOURS)
        if (colour != QStringLiteral("-gray"))
            files << art(form + colour);
    QImage mask(ART, QImage::Format_Grayscale8);
    mask.fill(0);
    for (int y = 0; y < ART.height(); ++y)
        for (int x = 0; x < ART.width(); ++x) {
            // The default colour file is the reference. The comparison is exact, alpha included,
            // so a single differing file takes the pixel out of the mask. Each picture has to be
            // of canvas size for these reads.
            const QRgb px = files.first().pixel(x, y);
            bool same = qAlpha(px) > 128;
            for (const QImage& f : files)
                same = same && f.pixel(x, y) == px;
            // Readers only ask whether the mask is above 0, so it works as a yes or no and not as
            // a grey level.
            if (same)
                mask.setPixel(x, y, 255);
        }
    return mask;
}

} // namespace

// Each test slot is paired with a _data slot of the same name, which Qt Test runs first; the test
// then runs once for each row. QFETCH finds values by column name and type, so both must agree
// between the two slots.
class TestAssets : public QObject {
    Q_OBJECT

private slots:
    void layer_pictures_exist_at_canvas_size_data();
    void layer_pictures_exist_at_canvas_size();
    void gift_pictures_load_data();
    void gift_pictures_load();
    void hair_colour_files_share_the_used_rect_data();
    void hair_colour_files_share_the_used_rect();
    void hue_files_carry_the_named_hue_data();
    void hue_files_carry_the_named_hue();
    void hair_tones_step_from_a_pure_fill_data();
    void hair_tones_step_from_a_pure_fill();
    void gray_files_have_no_colour_data();
    void gray_files_have_no_colour();
    void hair_forms_drop_what_they_name_data();
    void hair_forms_drop_what_they_name();
    void ornaments_keep_their_colour_data();
    void ornaments_keep_their_colour();
    void plain_face_drops_only_the_blush_data();
    void plain_face_drops_only_the_blush();
    void split_pictures_have_both_halves_data();
    void split_pictures_have_both_halves();
    void drawn_parts_sit_in_register_data();
    void drawn_parts_sit_in_register();
    void artwork_is_centred_on_its_place_data();
    void artwork_is_centred_on_its_place();
};

// The row name is the picture's path below assets/ without the extension, so a failure names the
// file. In all there are 28 layers, 192 hair files and 9 contours.
void TestAssets::layer_pictures_exist_at_canvas_size_data()
{
    QTest::addColumn<QString>("name");
    for (const QString& name : LAYERS)
        QTest::newRow(qPrintable(name)) << name;
    for (const QString& hair : HAIR)
        for (const QString& form : FORMS)
            for (const QString& colour : COLOURS)
                QTest::newRow(qPrintable(hair + form + colour)) << hair + form + colour;
    for (const QString& contour : CONTOURS)
        QTest::newRow(qPrintable(QStringLiteral("contours/") + contour))
            << QStringLiteral("contours/") + contour;
}

void TestAssets::layer_pictures_exist_at_canvas_size()
{
    QFETCH(QString, name);
    const QString path = asset_path(QStringLiteral("assets/%1.png").arg(name));
    // Existence is asked first, so a missing file fails at a different check from one that is
    // there but does not decode.
    QVERIFY2(QFile::exists(path), qPrintable(path));
    const QImage image = art(name);
    QVERIFY2(!image.isNull(), qPrintable(path));
    // Every layer covers the whole model canvas at twice its resolution.
    QCOMPARE(image.size(), ART);
    QVERIFY2(!used_rect(image).isNull(), "picture is empty");
    // Transparent pixels carry no colour, so premultiplied textures keep no fringe.
    QCOMPARE(count_pixels(image, [](QRgb px) { return qAlpha(px) == 0 && px != 0; }), 0);
}

void TestAssets::gift_pictures_load_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<double>("aspect");
    // Stickers are stretched over (217, 86, 53, 53), the hat over (154, 40, 94, 88);
    // the box is the claim button's icon.
    for (const char* key : {"star", "ribbon", "flower", "heart", "box"})
        QTest::newRow(key) << QString::fromLatin1(key) << 1.0;
    // The hat's rectangle is not square: 94 / 88 is about 1.068, so a square picture would miss
    // the 0.01 tolerance.
    QTest::newRow("hat") << QStringLiteral("hat") << 94.0 / 88.0;
}

void TestAssets::gift_pictures_load()
{
    QFETCH(QString, key);
    QFETCH(double, aspect);
    QSvgRenderer svg(asset_path(QStringLiteral("assets/gifts/%1.svg").arg(key)));
    QVERIFY(svg.isValid());
    const QRectF box = svg.viewBoxF();
    QVERIFY(!box.isEmpty());
    QVERIFY2(std::abs(box.width() / box.height() - aspect) < 0.01, "stretched when pinned");
    QImage image(96, 96, QImage::Format_ARGB32);
    // A new QImage has undefined contents, so without this stray pixels could count as drawn.
    image.fill(Qt::transparent);
    QPainter p(&image);
    svg.render(&p);
    // The painter must let go of the image before its pixels are read.
    p.end();
    // A valid file may still draw nothing, so over a fifth of the area, 1843 pixels, has to be
    // opaque.
    QVERIFY(count_pixels(image, opaque) > 96 * 96 / 5);
}

void TestAssets::hair_colour_files_share_the_used_rect_data()
{
    QTest::addColumn<QString>("form");
    for (const QString& hair : HAIR)
        for (const QString& form : FORMS)
            QTest::newRow(qPrintable(hair + form)) << hair + form;
}

void TestAssets::hair_colour_files_share_the_used_rect()
{
    QFETCH(QString, form);
    const QImage base = art(form);
    const QRect rect = used_rect(base);
    // Null rectangles and null images compare equal, so if the whole set failed to load, the
    // comparisons below would pass without this check.
    QVERIFY(!rect.isNull());
    for (const QString& colour : COLOURS) {
        const QImage other = art(form + colour);
        QCOMPARE(used_rect(other), rect);
        // Equal alpha everywhere: the cross-fade of two stops never shows a seam.
        QVERIFY2(alpha_of(other) == alpha_of(base), qPrintable(form + colour));
    }
}

void TestAssets::hue_files_carry_the_named_hue_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("hue");
    for (const QString& hair : HAIR) {
        for (const QString& form : FORMS) {
            // The file without a suffix carries hue 165. The grey files get no row, as they have
            // no hue to find.
            QTest::newRow(qPrintable(hair + form)) << hair + form << 165;
            for (int stop : {0, 60, 120, 180, 240, 300})
                QTest::newRow(qPrintable(hair + form + QStringLiteral("-h%1").arg(stop)))
                    << hair + form + QStringLiteral("-h%1").arg(stop) << stop;
        }
    }
}

void TestAssets::hue_files_carry_the_named_hue()
{
    QFETCH(QString, name);
    QFETCH(int, hue);
    const int found = dominant_hue(art(name));
    // Of the 15 degrees, up to 5 go to the bin centre that dominant_hue returns. For stop 0 the
    // accepted answers are 345, 355, 5 and 15, which works only because the distance wraps.
    QVERIFY2(hue_distance(found, hue) <= 15,
             qPrintable(QStringLiteral("%1: dominant hue %2").arg(name).arg(found)));
}

void TestAssets::hair_tones_step_from_a_pure_fill_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QColor>("fill");
    for (const QString& hair : HAIR)
        for (const QString& form : FORMS)
            for (const QString& colour : COLOURS) {
                // Skips "-h", so "-h60" gives 60. For "-gray" the rest is not a number and toInt
                // gives 0, which goes unused because that row takes white as its fill.
                const int stop = colour.isEmpty() ? 165 : colour.mid(2).toInt();
                QTest::newRow(qPrintable(hair + form + colour))
                    << hair + form << colour
                    << (colour == QStringLiteral("-gray") ? QColor(Qt::white) : QColor::fromHsv(stop, 255, 255));
            }
}

// Sorts the solid hair pixels into ink, shade and light by value and saturation, and counts each
// exact colour to find the flat fill. The fill must match the named colour; the three tones need
// only cover enough area.
void TestAssets::hair_tones_step_from_a_pure_fill()
{
    QFETCH(QString, form);
    QFETCH(QString, colour);
    QFETCH(QColor, fill);
    const QImage image = art(form + colour);
    const QImage ornaments = ornament_mask(form);
    const bool grey = colour == QStringLiteral("-gray");
    QHash<QRgb, int> counts;
    int ink = 0, shade = 0, light = 0;
    for (int y = 0; y < ART.height(); ++y)
        for (int x = 0; x < ART.width(); ++x) {
            const QRgb px = image.pixel(x, y);
            // Edge pixels blend with transparency and ornaments have colours of their own, so both
            // would distort the tone counts.
            if (qAlpha(px) < 255 || qGray(ornaments.pixel(x, y)) > 0)
                continue;
            ++counts[px];
            const QColor c = QColor::fromRgb(px);
            const double v = c.valueF(), s = c.hsvSaturationF();
            // Grey has no usable hue, so there low saturation alone decides. Coloured hair must
            // stay within 20 degrees of the fill and nearly fully saturated, which keeps
            // highlights out of the shade count.
            const bool on_hue = grey ? s < 0.03 : hue_distance(c.hsvHue(), fill.hsvHue()) <= 20 && s > 0.9;
            ink += v < 0.4;
            shade += on_hue && v > 0.6 && v < 0.85;
            // Towards white from the fill; on white hair a pale band.
            light += grey ? v > 0.87 && v < 0.97 : s > 0.1 && s < 0.6 && v > 0.95;
        }
    // The flat fill is the colour itself, so the mixing of two stops, the
    // grey file and the brightness gives exactly the colour the palette shows.
    QRgb flat = 0;
    // Picks the most frequent colour. The start value 0 is fully transparent and so is never in
    // the table; its count reads 0 and any entry beats it. If nothing was counted, flat stays
    // black and the comparison with the fill fails.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(flat))
            flat = it.key();
    const QColor found = QColor::fromRgb(flat);
    // One step per channel allows for rounding. The fill for "-h60" is (255, 255, 0) and for the
    // default hue 165 about (0, 255, 191).
    QVERIFY2(std::abs(found.red() - fill.red()) <= 1 && std::abs(found.green() - fill.green()) <= 1
                 && std::abs(found.blue() - fill.blue()) <= 1,
             qPrintable(QStringLiteral("flat tone %1, not %2").arg(found.name(), fill.name())));
    // Line work, shading and highlights stay readable on it, also on white.
    const QString tones = QStringLiteral("%1 ink, %2 shade, %3 light").arg(ink).arg(shade).arg(light);
    // Each demand is dropped just for the forms that leave that tone out: "-plain" has no ink and
    // "-flat" no shade. Highlights are required in all four forms.
    QVERIFY2(form.endsWith(QStringLiteral("-plain")) || ink > 2000, qPrintable(tones));
    QVERIFY2(form.contains(QStringLiteral("-flat")) || shade > 2000, qPrintable(tones));
    QVERIFY2(light > 500, qPrintable(tones));
}

// Borrows the rows of the used-rect test: one "form" column with a row for each hair and form,
// without a colour suffix.
void TestAssets::gray_files_have_no_colour_data()
{
    hair_colour_files_share_the_used_rect_data();
}

void TestAssets::gray_files_have_no_colour()
{
    QFETCH(QString, form);
    const QImage gray = art(form + QStringLiteral("-gray"));
    // Colour is left only on ornaments, which every colour file shows alike
    // (and on their anti-aliased rims, hence the margin).
    const QImage kept = ornament_mask(form).scaled(ART / 4, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QImage near(ART / 4, QImage::Format_Grayscale8);
    near.fill(0);
    for (int y = 0; y < ART.height(); ++y)
        for (int x = 0; x < ART.width(); ++x)
            if (qAlpha(gray.pixel(x, y)) > 0) {
                const QRgb px = gray.pixel(x, y);
                const int hi = std::max({qRed(px), qGreen(px), qBlue(px)});
                const int lo = std::min({qRed(px), qGreen(px), qBlue(px)});
                // A spread of 2 between the channels still passes as grey, which leaves room for
                // rounding.
                if (hi - lo <= 2)
                    continue;
                bool by_ornament = false;
                // Searches the 3 x 3 cells of the quarter-size mask around the pixel. Pixel (270,
                // 220) falls in cell (67, 55), so artwork columns 264 to 275 and rows 216 to 227
                // are covered. The contains() test comes first in the condition, so cells beyond
                // the border are not read.
                for (int dy = -1; dy <= 1 && !by_ornament; ++dy)
                    for (int dx = -1; dx <= 1 && !by_ornament; ++dx)
                        by_ornament = QRect(QPoint(), ART / 4).contains(x / 4 + dx, y / 4 + dy)
                                      && qGray(kept.pixel(x / 4 + dx, y / 4 + dy)) > 0;
                QVERIFY2(by_ornament, qPrintable(QStringLiteral("coloured at %1,%2").arg(x).arg(y)));
            }
}

void TestAssets::hair_forms_drop_what_they_name_data()
{
    QTest::addColumn<QString>("hair");
    for (const QString& hair : HAIR)
        QTest::newRow(qPrintable(hair)) << hair;
}

void TestAssets::hair_forms_drop_what_they_name()
{
    QFETCH(QString, hair);
    const QImage base = art(hair), flat = art(hair + QStringLiteral("-flat"));
    const QImage plain = art(hair + QStringLiteral("-plain"));
    const QImage flat_plain = art(hair + QStringLiteral("-flat-plain"));
    // -plain: no line work, only the fills' own darkest tone is left.
    QVERIFY(count_pixels(base, dark) > 2000);
    // A tenth rather than none, because the darkest fill tone may itself fall under the limit of
    // dark().
    QVERIFY(count_pixels(plain, dark) < count_pixels(base, dark) / 10);
    QVERIFY(count_pixels(flat_plain, dark) < count_pixels(flat, dark) / 10);
    // -flat: the same silhouette without the shadow tone, so lighter.
    QCOMPARE(alpha_of(flat), alpha_of(base));
    QVERIFY(mean_lightness(flat) > mean_lightness(base));
    QVERIFY(mean_lightness(flat_plain) > mean_lightness(plain));
    // Walks base alongside flat with a running index. This relies on count_pixels going row by row
    // and on ARGB32 lines having no padding. The base pixel is read before the opacity test, so
    // the index moves on for transparent pixels too. The equal alpha checked above already
    // guarantees equal sizes.
    const int changed = count_pixels(flat, [&, i = 0](QRgb px) mutable {
        const QRgb b = reinterpret_cast<const QRgb*>(base.constBits())[i++];
        return opaque(px) && px != b;
    });
    // At least a fiftieth of the silhouette must differ, so a flat file that is nearly a copy of
    // the full drawing fails.
    QVERIFY(changed > count_pixels(base, opaque) / 50);
}

// The points are fixed artwork pixels, so moving a tie or the hair beside it in the drawing means
// changing them here. Both hairs use the same hair point, but each has its own tie point.
void TestAssets::ornaments_keep_their_colour_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QPoint>("ornament"); // artwork pixel inside a tie
    QTest::addColumn<QPoint>("hair");     // and one on the hair beside it
    for (const QString& form : FORMS) {
        QTest::newRow(qPrintable(QStringLiteral("twin") + form))
            << QStringLiteral("twin") + form << QPoint(270, 220) << QPoint(400, 240);
        QTest::newRow(qPrintable(QStringLiteral("curl") + form))
            << QStringLiteral("curl") + form << QPoint(266, 232) << QPoint(400, 240);
    }
}

void TestAssets::ornaments_keep_their_colour()
{
    QFETCH(QString, form);
    QFETCH(QPoint, ornament);
    QFETCH(QPoint, hair);
    const QImage base = art(form);
    const QRgb tie = base.pixel(ornament);
    // A clearly coloured, opaque tie, not a white one that no recolouring touches.
    QCOMPARE(qAlpha(tie), 255);
    QVERIFY(QColor::fromRgb(tie).hsvSaturationF() > 0.25f);
    for (const QString& colour : COLOURS) {
        const QImage other = art(form + colour);
        QVERIFY2(other.pixel(ornament) == tie, qPrintable(form + colour));
        // The opposite check: files that were all copies of one picture would pass the tie
        // comparison, so the hair must change. The empty suffix is the base file itself and cannot
        // differ.
        if (!colour.isEmpty())
            QVERIFY2(other.pixel(hair) != base.pixel(hair), qPrintable(form + colour));
    }
}

void TestAssets::plain_face_drops_only_the_blush_data()
{
    QTest::addColumn<QString>("face");
    for (const char* face : {"face-soft", "face-round", "face-heart"})
        QTest::newRow(face) << QString::fromLatin1(face);
}

void TestAssets::plain_face_drops_only_the_blush()
{
    QFETCH(QString, face);
    const QImage blush = art(face), plain = art(face + QStringLiteral("-plain"));
    // A large count first, so that the twentieth on the next line means something: with 1001 pink
    // pixels the plain face may keep at most 49.
    QVERIFY(count_pixels(blush, pink) > 1000);
    QVERIFY(count_pixels(plain, pink) < count_pixels(blush, pink) / 20);
    QCOMPARE(alpha_of(plain), alpha_of(blush));
}

void TestAssets::split_pictures_have_both_halves_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name : {"expr-rest", "expr-open", "ears-round", "ears-point", "hands-on"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestAssets::split_pictures_have_both_halves()
{
    QFETCH(QString, name);
    const QImage image = art(name);
    // The halves are addressed in artwork pixels, so the size is exact.
    QCOMPARE(image.size(), ART);
    // The two areas meet at x = 400: columns 0 to 399 and 400 to 799. Their counts must then
    // differ by less than a tenth of the larger, so 1000 against 901 passes and 1000 against 900
    // does not. The last check wants columns 396 to 403 entirely empty, faint pixels included.
    const int left = count_pixels(image, opaque, QRect(0, 0, 400, 660));
    const int right = count_pixels(image, opaque, QRect(400, 0, 400, 660));
    QVERIFY2(left > 500 && right > 500, qPrintable(QStringLiteral("%1 / %2").arg(left).arg(right)));
    // A pair, one on each side, so mirrored edits and the gap slider treat them alike.
    QVERIFY(std::abs(left - right) < std::max(left, right) / 10);
    // Nothing straddles the split: moving the halves apart must not cut a shape.
    QCOMPARE(count_pixels(image, [](QRgb px) { return qAlpha(px) > 0; }, QRect(396, 0, 8, 660)), 0);
}

void TestAssets::drawn_parts_sit_in_register_data()
{
    QTest::addColumn<QString>("name");
    // Both corners count as inside, the same convention as used_rect, so the numbers are the first
    // and last used column and row.
    QTest::addColumn<QRect>("expected"); // artwork pixels, twice the model units
    QTest::addColumn<int>("tolerance");
    // Legs and lower garments start under the body at the hips and end on
    // their soles or hems (the outline's half width beyond).
    QTest::newRow("legs-short") << QStringLiteral("legs-short") << QRect(QPoint(351, 491), QPoint(448, 568)) << 2;
    QTest::newRow("legs-long") << QStringLiteral("legs-long") << QRect(QPoint(347, 491), QPoint(452, 603)) << 2;
    QTest::newRow("bottom-shorts") << QStringLiteral("bottom-shorts") << QRect(QPoint(339, 495), QPoint(460, 549)) << 2;
    QTest::newRow("bottom-trousers") << QStringLiteral("bottom-trousers") << QRect(QPoint(339, 495), QPoint(460, 590)) << 2;
    QTest::newRow("bottom-skirt") << QStringLiteral("bottom-skirt") << QRect(QPoint(325, 495), QPoint(474, 565)) << 2;
    // Drawn-in-code parts, at the places the portrait draws them.
    QTest::newRow("rear-pair") << QStringLiteral("contours/rear-pair") << QRect(QPoint(130, 160), QPoint(669, 241)) << 2;
    QTest::newRow("lashes-fan") << QStringLiteral("contours/lashes-fan") << QRect(QPoint(282, 353), QPoint(517, 368)) << 2;
    QTest::newRow("glasses") << QStringLiteral("contours/accessory-glasses") << QRect(QPoint(248, 328), QPoint(547, 405)) << 2;
    // Stickers stay inside their pin rectangles and fill most of them.
    for (const char* key : {"star", "ribbon", "flower", "heart"})
        QTest::newRow(key) << QStringLiteral("contours/accessory-") + QString::fromLatin1(key)
                           << QRect(434, 172, 106, 106) << 30;
    // The pin rectangle (154, 40, 94, 88) doubled, as the stickers use (217, 86, 53, 53) doubled.
    // The tolerances are wide because a shape need not reach every edge of its rectangle.
    QTest::newRow("hat") << QStringLiteral("contours/accessory-hat") << QRect(308, 80, 188, 176) << 20;
}

void TestAssets::drawn_parts_sit_in_register()
{
    QFETCH(QString, name);
    QFETCH(QRect, expected);
    QFETCH(int, tolerance);
    const QRect found = used_rect(art(name));
    const auto near = [&](int a, int b) { return std::abs(a - b) <= tolerance; };
    // Overshoot is held to 2 pixels whatever the tolerance, which only widens how far an edge may
    // fall short. A sticker's left edge is expected at 434 with tolerance 30, so 432 to 464 is
    // accepted. An empty picture fails, since a null rectangle is never contained.
    const bool inside = expected.adjusted(-2, -2, 2, 2).contains(found);
    const bool fits = near(found.left(), expected.left()) && near(found.top(), expected.top())
                      && near(found.right(), expected.right())
                      && near(found.bottom(), expected.bottom());
    QVERIFY2(inside && fits, qPrintable(QStringLiteral("%1: used rect %2,%3 %4x%5")
                                            .arg(name)
                                            .arg(found.x())
                                            .arg(found.y())
                                            .arg(found.width())
                                            .arg(found.height())));
}

void TestAssets::artwork_is_centred_on_its_place_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPointF>("centre"); // of the used rect, artwork pixels
    QTest::addColumn<QPointF>("tolerance");
    // More than the canvas height of 660, so adding it to a tolerance switches the vertical check
    // off.
    const QPointF anywhere_down(0, 1000);
    // Near-symmetric about the centre line, so mirrored editing makes sense.
    for (const QString& name : HAIR + QStringList{QStringLiteral("body-base"), QStringLiteral("cloth-shirt"),
                                                  QStringLiteral("cloth-coat"), QStringLiteral("cloth-dress"),
                                                  QStringLiteral("hands-on"), QStringLiteral("ears-round"),
                                                  QStringLiteral("ears-point"), QStringLiteral("expr-rest"),
                                                  QStringLiteral("mouth-small"), QStringLiteral("mouth-smile")})
        QTest::newRow(qPrintable(name)) << name << QPointF(400, 0) << QPointF(8, 0) + anywhere_down;
    // The face about its pivot (200, 175), the eyes just under the lash line
    // (y 183) inside the glasses, the hands low beside the body.
    for (const char* face : {"face-soft", "face-round", "face-heart"})
        QTest::newRow(face) << QString::fromLatin1(face) << QPointF(400, 350) << QPointF(4, 14);
    // The lash line at y 183 is artwork row 366, where the resting eyes are centred; the open ones
    // sit 14 pixels lower.
    QTest::newRow("expr-open") << QStringLiteral("expr-open") << QPointF(400, 380) << QPointF(4, 8);
    QTest::newRow("expr-rest") << QStringLiteral("expr-rest") << QPointF(400, 366) << QPointF(4, 8);
    // The small mouth and the hands were already checked loosely above. These rows halve the
    // sideways tolerance and hold the height as well.
    QTest::newRow("mouth") << QStringLiteral("mouth-small") << QPointF(400, 418) << QPointF(4, 12);
    QTest::newRow("hands") << QStringLiteral("hands-on") << QPointF(400, 538) << QPointF(4, 16);
}

// Compares the middle of the visible area, not the centre of mass, so one stray faint pixel far
// out can shift the result. An empty picture ends up near the origin and fails on x.
void TestAssets::artwork_is_centred_on_its_place()
{
    QFETCH(QString, name);
    QFETCH(QPointF, centre);
    QFETCH(QPointF, tolerance);
    const QRectF found = QRectF(used_rect(art(name))).adjusted(0, 0, 1, 1);
    const QPointF off = found.center() - centre;
    QVERIFY2(std::abs(off.x()) <= tolerance.x() && std::abs(off.y()) <= tolerance.y(),
             qPrintable(QStringLiteral("%1: centre %2,%3").arg(name).arg(found.center().x()).arg(found.center().y())));
}

// A QCoreApplication is enough for QImage, SVG rendering and painting on images. A test that needs
// QPixmap or a widget would call for QTEST_MAIN.
QTEST_GUILESS_MAIN(TestAssets)
#include "test_assets.moc"
