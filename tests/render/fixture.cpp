/*
 * Generates a temporary folder of PNG and SVG artwork, points the renderer's asset folder at it,
 * and provides the helpers that tests use to check rendered images against it. The constructor
 * paints the layers and writes them under assets/ before set_asset_dir makes them current, and the
 * destructor clears that setting. colour() and area() look up the same table the layers are
 * painted from, so expectations follow the artwork. The asset folder is one shared setting, so
 * only one fixture should live at a time.
 */
#include "fixture.h"

#include "recipe/paths.h"
#include "render/portrait_renderer.h"

#include <QDir>
#include <QPainter>
#include <QFile>
#include <QRegularExpression>
#include <tuple>

#define S QStringLiteral

namespace {

// name is both the file name without suffix and the lookup key. The rectangles are in model units,
// half the pixel size of the artwork.
struct Block {
    const char* name;
    QList<QRectF> rects;
    QColor colour;
};

// Built on first use and kept, so the static lookups work without a Fixture. Variants of a part,
// such as expr-rest and expr-open, share their rectangles and differ only in colour: the colour at
// a pixel tells which one was drawn.
const QList<Block>& block_table()
{
    static const QList<Block> table = {
        {"body-base", {QRectF(165, 215, 70, 43)}, QColor(200, 170, 140)},
        {"cloth-shirt", {QRectF(170, 222, 60, 28)}, QColor(60, 90, 160)},
        {"cloth-coat", {QRectF(170, 222, 60, 28)}, QColor(150, 60, 60)},
        {"hands-on", {QRectF(128, 240, 22, 40), QRectF(250, 240, 22, 40)}, QColor(230, 180, 150)},
        {"ears-round", {QRectF(118, 160, 22, 32), QRectF(260, 160, 22, 32)}, QColor(240, 160, 130)},
        {"face-soft", {QRectF(150, 120, 100, 112)}, QColor(250, 220, 200)},
        {"face-soft-plain", {QRectF(150, 120, 100, 112)}, QColor(245, 230, 215)},
        {"face-round", {QRectF(150, 120, 100, 112)}, QColor(250, 200, 210)},
        {"expr-rest", {QRectF(146, 172, 36, 20), QRectF(218, 172, 36, 20)}, QColor(40, 40, 90)},
        {"expr-open", {QRectF(146, 172, 36, 20), QRectF(218, 172, 36, 20)}, QColor(20, 110, 60)},
        {"mouth-small", {QRectF(188, 205, 24, 8)}, QColor(200, 60, 80)},
        {"bottom-shorts", {QRectF(176, 249, 48, 23)}, QColor(0x65, 0x74, 0x82)},
        {"bottom-skirt", {QRectF(164, 249, 71, 31)}, QColor(0x65, 0x74, 0x82)},
    };
    return table;
}

// The remainder keeps a non-negative hue within the 0 to 359 that fromHsv takes: 360 becomes 0.
QColor hue_colour(int hue)
{
    return QColor::fromHsv(hue % 360, 200, 230);
}

// A hair file: a soft gradient in `base` over `area`, alpha 255 except for a
// translucent patch, so that sampling, tinting and cross-fading all show.
QImage hair_image(const QRectF& area, const QColor& base, const QRectF& translucent)
{
    // Not premultiplied, because the loop stores plain qRgba values straight into the rows.
    QImage image(800, 660, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Model units to pixels: the fringe at (130, 60), 140 x 80, becomes (260, 120), 280 x 160.
    const QRect px(int(area.x() * 2), int(area.y() * 2), int(area.width() * 2), int(area.height() * 2));
    // An empty rectangle stays empty and contains no pixel, which leaves the hair opaque
    // throughout.
    const QRect soft(int(translucent.x() * 2), int(translucent.y() * 2), int(translucent.width() * 2),
                     int(translucent.height() * 2));
    // QRect's bottom() and right() are the last pixels inside, hence <= in both loops.
    for (int y = px.top(); y <= px.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = px.left(); x <= px.right(); ++x) {
            // 0.55 along the left and top edges, rising to nearly 1 at the bottom right. Halfway
            // in both directions it is 0.55 + 0.45 * 0.25 = 0.6625.
            const double shade = 0.55 + 0.45 * double(x - px.left()) / px.width() * double(y - px.top()) / px.height();
            const int a = soft.contains(x, y) ? 200 : 255;
            row[x] = qRgba(int(base.red() * shade), int(base.green() * shade), int(base.blue() * shade), a);
        }
    }
    return image;
}

} // namespace

const QRectF Fixture::BACK_HAIR(110, 50, 180, 200);
const QColor Fixture::LEG(0xf5, 0xd0, 0xab);
const QColor Fixture::GARMENT(0x65, 0x74, 0x82);
const QColor Fixture::END(120, 60, 80);
const QRectF Fixture::FRINGE(130, 60, 140, 80);
const QRectF Fixture::BACK_HAIR_TRANSLUCENT(116, 200, 30, 40);

QImage blocks(const QList<QPair<QRectF, QColor>>& rects)
{
    QImage image(800, 660, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // Painted in list order, so a later rectangle covers an earlier one where they overlap.
    for (const auto& [rect, colour] : rects)
        p.fillRect(QRectF(rect.x() * 2, rect.y() * 2, rect.width() * 2, rect.height() * 2), colour);
    return image;
}

Fixture::Fixture()
{
    // Creates assets/ along with gifts/; write() and svg() need both, as saving a file makes no
    // folders.
    QDir(dir.path()).mkpath(S("assets/gifts"));
    for (const Block& b : block_table()) {
        QList<QPair<QRectF, QColor>> rects;
        for (const QRectF& r : b.rects)
            rects.append({r, b.colour});
        write(QString::fromLatin1(b.name), blocks(rects));
    }
    // The parts that follow "长度" come whole and as their two pieces: the
    // upper one, stretched, runs on under the end one (feet, cuffs), moved.
    for (const auto& [name, upper, end] : {std::tuple{S("legs-long"), QRectF(180, 251, 40, 39), QRectF(178, 288, 44, 12)},
                                           std::tuple{S("legs-short"), QRectF(180, 251, 40, 24), QRectF(178, 273, 44, 10)},
                                           std::tuple{S("bottom-trousers"), QRectF(176, 249, 48, 38),
                                                      QRectF(175, 285, 50, 8)}}) {
        // Legs and trousers get different colours above, but share END for their lower pieces.
        const QColor top = name.startsWith(QLatin1String("legs")) ? LEG : GARMENT;
        // The two pieces overlap by 2 model units: the long legs' upper part runs from 251 to 290
        // and the end starts at 288. The end is painted second and shows in the overlap.
        write(name, blocks({{upper, top}, {end, END}}));
        write(name + S("-upper"), blocks({{upper, top}}));
        write(name + S("-end"), blocks({{end, END}}));
    }
    // The back hair and fringe of the default form, at every hue stop and in grey.
    const int stops[] = {0, 60, 120, 180, 240, 300};
    for (const auto& [name, area] : {std::pair{S("twin"), BACK_HAIR}, std::pair{S("fringe-classic"), FRINGE}}) {
        // Only the back hair has the translucent patch; the fringe gets an empty one.
        const QRectF soft = name == QLatin1String("twin") ? BACK_HAIR_TRANSLUCENT : QRectF();
        write(name, hair_image(area, hair_colour(165), soft));
        for (int stop : stops)
            write(name + S("-h") + QString::number(stop), hair_image(area, hair_colour(stop), soft));
        write(name + S("-gray"), hair_image(area, hair_grey(), soft));
        // The other forms are flat blocks, each of its own colour.
        int shade = 0;
        // shade steps through 60, 120 and 180, giving (60, 195, 128), (120, 135, 128) and (180,
        // 75, 128). The back hair and the fringe use the same three.
        for (const QString& form : {S("-plain"), S("-flat"), S("-flat-plain")}) {
            shade += 60;
            const QColor c(shade, 255 - shade, 128);
            write(name + form, blocks({{area, c}}));
            // The same block at every stop: in these forms the colour identifies the form, not the
            // hue.
            for (int stop : stops)
                write(name + form + S("-h") + QString::number(stop), blocks({{area, c}}));
            write(name + form + S("-gray"), blocks({{area, c}}));
        }
    }
    // A translucent, uniform back hair: any pixel painted twice or left out
    // by the warp triangles shows.
    write(S("bob"), blocks({{QRectF(100, 60, 200, 180), QColor(0, 0, 200, 128)}}));
    auto svg = [&](const QString& name, const char* fill) {
        QFile f(dir.filePath(S("assets/gifts/") + name + S(".svg")));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100' viewBox='0 0 100 "
                           "100'><rect width='100' height='100' fill='") +
                fill + "'/></svg>");
    };
    svg(S("star"), "#ff0000");
    svg(S("hat"), "#00ff00");
    // Comes last, so the renderer is never pointed at a half-written folder.
    set_asset_dir(dir.path());
}

Fixture::~Fixture()
{
    // Runs before the member dir is destroyed and its folder deleted, so the setting does not
    // outlive the files.
    set_asset_dir(QString());
}

void Fixture::write(const QString& name, const QImage& image) const
{
    image.save(dir.filePath(S("assets/") + name + S(".png")));
}

// Knows the block table only: legs, trousers, hair or an unknown name give an invalid QColor.
QColor Fixture::colour(const QString& name)
{
    for (const Block& b : block_table())
        if (name == QLatin1String(b.name))
            return b.colour;
    return {};
}

QRectF Fixture::area(const QString& name)
{
    for (const Block& b : block_table())
        if (name == QLatin1String(b.name)) {
            // A null rectangle united with another gives that other one, so the first part sets
            // the start. Paired parts yield the box around both, gap included: hands-on gives
            // (128, 240), 144 x 40.
            QRectF r;
            for (const QRectF& part : b.rects)
                r |= part;
            return r;
        }
    return {};
}

QColor Fixture::hair_colour(int stop)
{
    // The base file has a fixed colour outside the hue formula, so a test can tell it from the
    // files at the hue stops.
    return stop == 165 ? QColor(40, 170, 150) : hue_colour(stop);
}

QColor Fixture::hair_grey()
{
    return QColor(150, 150, 150);
}

// Works by exclusion: each ORDER key missing from keep is marked hidden. A name in keep that is
// not in ORDER has no effect, and an empty keep hides all layers.
Look only(const QStringList& keep, Look look)
{
    QJsonObject hidden;
    for (const QString& key : ORDER)
        if (!keep.contains(key))
            hidden.insert(key, true);
    look.insert(S("hidden"), hidden);
    return look;
}

QString image_difference(const QImage& actual, const QImage& expected, const QString& name)
{
    // Both go to one format first, so images that differ only in pixel format compare as equal.
    // Premultiplying also drops the colour of fully transparent pixels.
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage e = expected.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (a.size() == e.size() && a == e)
        return {};
    QString where;
    // With different sizes there is no pixel-by-pixel comparison, as coordinates from one image
    // could lie outside the other.
    if (a.size() != e.size()) {
        where = S("sizes differ");
    } else {
        // Rows are scanned top to bottom, so "first" is the leftmost difference in the highest
        // differing row. The two values are printed as eight hex digits, alpha first.
        int count = 0;
        QPoint first(-1, -1);
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != e.pixel(x, y)) {
                    if (count++ == 0)
                        first = QPoint(x, y);
                }
        where = S("%1 pixels differ, first at (%2, %3): %4 vs %5")
                    .arg(count)
                    .arg(first.x())
                    .arg(first.y())
                    .arg(a.pixel(first), 8, 16, QLatin1Char('0'))
                    .arg(e.pixel(first), 8, 16, QLatin1Char('0'));
    }
    // A fixed folder outside the test's own temporary one, so the images are still there after the
    // run. A later failure under the same name overwrites them.
    QString folder = QDir::temp().filePath(S("pinbloom-render-failures"));
    QDir().mkpath(folder);
    QString safe = name;
    // Turns characters such as spaces and slashes into "_", so "zoom 2/bg" is saved as "zoom_2_bg"
    // and needs no subfolder.
    safe.replace(QRegularExpression(S("[^A-Za-z0-9_.-]")), S("_"));
    a.save(QDir(folder).filePath(safe + S("-actual.png")));
    e.save(QDir(folder).filePath(safe + S("-expected.png")));
    return where + S("; images in ") + folder + S("/") + safe + S("-*.png");
}

// region is in image pixels and must lie within both images. An empty region counts as equal.
bool region_equal(const QImage& a, const QImage& b, const QRect& region)
{
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
    return true;
}

QPoint model_pixel(QPointF model, QSize size, double zoom)
{
    // The canvas is fitted whole and centred. At 1000 x 660 the factor is min(2.5, 2) = 2 and the
    // left margin (1000 - 800) / 2 = 100, so model (10, 20) lands on pixel (120, 40).
    const double f = std::min(size.width() / 400.0, size.height() / 330.0) * zoom;
    const QPointF p = model * f + QPointF((size.width() - 400 * f) / 2, (size.height() - 330 * f) / 2);
    // Zooming in makes the margins negative, so points can fall left of or above the widget. floor
    // sends -0.5 to -1, where a plain cast would give 0, a pixel inside.
    return QPoint(int(std::floor(p.x())), int(std::floor(p.y())));
}
