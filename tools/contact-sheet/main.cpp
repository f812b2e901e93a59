// contact-sheet: one PNG showing every variant of every category on a whole
// figure, the layer pictures at icon size, and the hair at every hue stop,
// grey and dark, so the artwork can be judged the way a user meets it.
//
//   contact-sheet OUT.png
//
// Needs no display (it draws off screen) and writes only OUT.png; the build's
// "contact_sheet" target renders it as contact-sheet.png in the build tree.
// Reads the artwork through the asset directory (PINBLOOM_ASSET_DIR or
// beside the executable). Portraits come from PortraitRenderer; while it does
// not paint layers yet, the sheet stacks the layer pictures itself in the
// portrait's layer order at their plain placement.
#include "recipe/look.h"
#include "recipe/paths.h"
#include "render/portrait_renderer.h"
#include "render/texture.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>
#include <tuple>

namespace {

const QSize MODEL(400, 330);
// portrait() paints these back to front, so moving a name changes which layer covers which. The
// same strings serve as look keys and as keys of DEFAULT_VARIANT.
const QStringList ORDER = {
    QStringLiteral("rear"),  QStringLiteral("style"),  QStringLiteral("legs"),
    QStringLiteral("body"),  QStringLiteral("bottom"), QStringLiteral("cloth"),
    QStringLiteral("hands"), QStringLiteral("ears"),   QStringLiteral("face"),
    QStringLiteral("expr"),  QStringLiteral("mouth"),  QStringLiteral("lashes"),
    QStringLiteral("fringe"), QStringLiteral("accessory")};

// Fallbacks that variant() hands to look_text. Each name in ORDER needs an entry: without one the
// fallback would be an empty string, and layer_picture would build a name such as
// "assets/KEY-.png".
const QHash<QString, QString> DEFAULT_VARIANT = {
    {QStringLiteral("body"), QStringLiteral("base")},    {QStringLiteral("legs"), QStringLiteral("none")},
    {QStringLiteral("bottom"), QStringLiteral("none")},  {QStringLiteral("rear"), QStringLiteral("none")},
    {QStringLiteral("style"), QStringLiteral("twin")},   {QStringLiteral("fringe"), QStringLiteral("classic")},
    {QStringLiteral("face"), QStringLiteral("soft")},    {QStringLiteral("expr"), QStringLiteral("rest")},
    {QStringLiteral("lashes"), QStringLiteral("none")},  {QStringLiteral("mouth"), QStringLiteral("small")},
    {QStringLiteral("ears"), QStringLiteral("round")},   {QStringLiteral("cloth"), QStringLiteral("shirt")},
    {QStringLiteral("hands"), QStringLiteral("on")},     {QStringLiteral("accessory"), QStringLiteral("none")}};

struct Category {
    QString key;
    QString label;
    QStringList variants;
};

// One section of the sheet per entry, in this order. `key` and the variant names go into looks and
// file names as they stand, so they have to match the artwork's files; `label` shows only in the
// heading. "none" is handled apart, as it draws no layer.
const QList<Category> CATEGORIES = {
    {QStringLiteral("style"), QStringLiteral("后发"), {QStringLiteral("twin"), QStringLiteral("bob"), QStringLiteral("curl")}},
    {QStringLiteral("fringe"), QStringLiteral("前发"), {QStringLiteral("classic"), QStringLiteral("side"), QStringLiteral("curl"), QStringLiteral("none")}},
    {QStringLiteral("face"), QStringLiteral("脸型"), {QStringLiteral("soft"), QStringLiteral("round"), QStringLiteral("heart")}},
    {QStringLiteral("expr"), QStringLiteral("眼睛"), {QStringLiteral("rest"), QStringLiteral("open")}},
    {QStringLiteral("lashes"), QStringLiteral("睫毛"), {QStringLiteral("none"), QStringLiteral("single"), QStringLiteral("fan")}},
    {QStringLiteral("mouth"), QStringLiteral("嘴巴"), {QStringLiteral("small"), QStringLiteral("smile"), QStringLiteral("none")}},
    {QStringLiteral("ears"), QStringLiteral("耳朵"), {QStringLiteral("round"), QStringLiteral("point"), QStringLiteral("none")}},
    {QStringLiteral("cloth"), QStringLiteral("衣服"), {QStringLiteral("shirt"), QStringLiteral("coat"), QStringLiteral("dress"), QStringLiteral("none")}},
    {QStringLiteral("hands"), QStringLiteral("手"), {QStringLiteral("on"), QStringLiteral("none")}},
    {QStringLiteral("legs"), QStringLiteral("腿"), {QStringLiteral("none"), QStringLiteral("short"), QStringLiteral("long")}},
    {QStringLiteral("bottom"), QStringLiteral("下装"), {QStringLiteral("none"), QStringLiteral("shorts"), QStringLiteral("trousers"), QStringLiteral("skirt")}},
    {QStringLiteral("rear"), QStringLiteral("后饰"), {QStringLiteral("none"), QStringLiteral("pair")}},
    {QStringLiteral("accessory"), QStringLiteral("前饰"), {QStringLiteral("none"), QStringLiteral("glasses"), QStringLiteral("star"), QStringLiteral("ribbon"), QStringLiteral("flower"), QStringLiteral("heart"), QStringLiteral("hat")}},
};

const QStringList BACKGROUNDS = {QStringLiteral("#f5f5ed"), QStringLiteral("#efb09e"),
                                 QStringLiteral("#c9dfed"), QStringLiteral("#3a4354")};

// Pictures by relative path, filled by load() and kept until exit, since the same layers return in
// many tiles.
QHash<QString, QImage> g_images;

QImage load(const QString& relative)
{
    // QImage shares its pixels until one copy is changed, so a cache hit copies no pixels and a
    // caller that edits its result leaves the cached picture as it was.
    auto it = g_images.constFind(relative);
    if (it != g_images.cend())
        return *it;
    // Stays null when the file does not exist, and the null is cached too. Callers read it as "no
    // such picture": portrait() skips the layer and icon_tile moves on to the tray picture.
    QImage image;
    const QString path = asset_path(relative);
    if (QFile::exists(path))
        image = QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    g_images.insert(relative, image);
    return image;
}

QString variant(const Look& look, const QString& key)
{
    return look_text(look, key, DEFAULT_VARIANT.value(key));
}

// The colour keys' effect on one hair form: the two stop files around the
// hue cross-faded, grey laid over for lower saturation, all darkened by value.
QImage mixed_hair(const QString& form, double hue, double sat, double value)
{
    // The list has to ascend and run from 0 to 360 for the search below. 165 is the hue the hair
    // is drawn in, so its file has no suffix; 360 closes the circle and maps back to the hue 0
    // file, which lets hue 330 blend the files of 300 and 0 half and half.
    static const int STOPS[] = {0, 60, 120, 165, 180, 240, 300, 360};
    const auto file = [&](int stop) {
        if (stop == 165)
            return QStringLiteral("assets/%1.png").arg(form);
        return QStringLiteral("assets/%1-h%2.png").arg(form).arg(stop % 360);
    };
    // fmod keeps the sign of its first argument: -30 stays -30 and needs the added turn to become
    // 330, while 360 wraps to 0.
    double h = std::fmod(hue, 360.0);
    if (h < 0)
        h += 360;
    int i = 0;
    // The search has no bound of its own; it relies on h being at least 0 and below 360, the last
    // stop.
    while (!(STOPS[i] <= h && h < STOPS[i + 1]))
        ++i;
    const double k = std::clamp(value / 100, 0.0, 1.0);
    // Share of the upper stop. Hue 48, saturation 45 and value 98 lie between stops 0 and 60 and
    // give t = 0.8, g = 0.55 and k = 0.98.
    const double t = (h - STOPS[i]) / (STOPS[i + 1] - STOPS[i]);
    const double g = 1 - std::clamp(sat / 100, 0.0, 1.0);
    QImage out(800, 660, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawImage(0, 0, load(file(STOPS[i])));
    // Drawing with opacity t over an opaque pixel leaves (1 - t) of the lower stop and t of the
    // upper one. Exactly on a stop t is 0, and the second file is not even loaded.
    if (t > 0) {
        p.setOpacity(t);
        p.drawImage(0, 0, load(file(STOPS[i + 1])));
    }
    // Grey has to go over the finished hue mix: with g = 1 it then covers the hue of opaque pixels
    // entirely, whichever stops were used.
    if (g > 0) {
        p.setOpacity(g);
        p.drawImage(0, 0, load(QStringLiteral("assets/%1-gray.png").arg(form)));
    }
    // The painter has to let go of the image before the loop below writes its pixels directly.
    p.end();
    if (k < 1) {
        for (int y = 0; y < out.height(); ++y) {
            // Pixels are premultiplied, so scaling the three colours by k darkens them without
            // touching coverage. As k is below 1 here, no colour can exceed its alpha, which the
            // format requires.
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < out.width(); ++x)
                line[x] = qRgba(int(qRed(line[x]) * k), int(qGreen(line[x]) * k),
                                int(qBlue(line[x]) * k), qAlpha(line[x]));
        }
    }
    return out;
}

QImage layer_picture(const Look& look, const QString& key)
{
    // Picks the picture for one layer in three ways: parts drawn in code come from
    // assets/contours/, hair is mixed from its colour files, and the rest is a single file. A null
    // result means there is nothing to draw, either for "none" or because the file does not exist.
    const QString v = variant(look, key);
    if (v == u"none")
        return {};
    if (key == u"rear" || key == u"lashes" || key == u"accessory")
        return load(QStringLiteral("assets/contours/%1-%2.png").arg(key, v));
    if (key == u"style" || key == u"fringe") {
        // Back hair files carry the bare variant name and fringe files a prefix, which keeps the
        // two "curl" variants apart: "curl" and "fringe-curl".
        QString form = key == u"style" ? v : QStringLiteral("fringe-") + v;
        // The order of the two suffixes matters: artgen names the form without both shading and
        // outline "-flat-plain", not the other way round.
        if (!look_flag(look, QStringLiteral("shade"), true))
            form += QStringLiteral("-flat");
        if (!look_flag(look, QStringLiteral("outline"), true))
            form += QStringLiteral("-plain");
        // With the defaults 165, 100 and 100 mixed_hair sits exactly on a stop, adds no grey and
        // does not darken, so the hair appears as drawn.
        return mixed_hair(form, look_number(look, QStringLiteral("hue"), 165),
                          look_number(look, QStringLiteral("hairSat"), 100),
                          look_number(look, QStringLiteral("hairValue"), 100));
    }
    // The body has one picture whatever its variant says; the other keys join key and variant,
    // such as "cloth-coat".
    QString name = key == u"body" ? QStringLiteral("body-base") : key + QLatin1Char('-') + v;
    // artgen writes the "-plain" face by leaving out the "blush" group, so switching the blush off
    // means choosing another file rather than painting anything.
    if (key == u"face" && !look_flag(look, QStringLiteral("blush"), true))
        name += QStringLiteral("-plain");
    return load(QStringLiteral("assets/%1.png").arg(name));
}

bool is_blank(const QImage& image)
{
    // Converting first makes it valid to read the lines as 32-bit QRgb whatever format the
    // caller's image has. An image without rows, a null one included, counts as blank.
    const QImage a = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (qAlpha(line[x]) > 0)
                return false;
    }
    return true;
}

QImage portrait(const Look& look, QSize size, bool background)
{
    PortraitRenderer renderer;
    renderer.look = look;
    // The background stays off even when the caller wants one: its opaque pixels would make
    // is_blank() report a painted figure and the fallback below would not run. The colour is put
    // under the figure at the end instead.
    renderer.background = false;
    QImage image = renderer.render_image(size);
    if (is_blank(image)) {
        QPainter p(&image);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The larger scale at which the whole 400 x 330 model still fits, centred in what is left.
        // For 190 x 157 it is 0.475, so the figure takes 190 x 156.75 and starts 0.125 down.
        const double f = std::min(size.width() / 400.0, size.height() / 330.0);
        const QRectF target((size.width() - 400 * f) / 2, (size.height() - 330 * f) / 2,
                            400 * f, 330 * f);
        // Layers are 800 x 660 pictures already in register with each other, so drawing them all
        // into the same target keeps them aligned at any size.
        for (const QString& key : ORDER) {
            const QImage layer = layer_picture(look, key);
            if (!layer.isNull())
                p.drawImage(target, layer);
        }
    }
    if (!background)
        return image;
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(QColor(look_text(look, QStringLiteral("bg"), QStringLiteral("#f5f5ed"))));
    QPainter p(&out);
    p.drawImage(0, 0, image);
    return out;
}

// Lays tiles out in rows and stacks the rows under their headings. tile() collects into an open
// row, flush_row() paints that row into one strip, and finish() sums the heights and paints all
// items onto a single image, whose height is unknown until then. It paints text, so a
// QGuiApplication has to exist before finish() or the first flushed row.
class Sheet {
public:
    explicit Sheet(int width) : width_(width) {}

    void heading(const QString& text)
    {
        // Closes the open row first, so that tiles added before the heading stay above it. On an
        // empty row this does nothing.
        flush_row();
        items_.append({QImage(), text, 30, true});
    }
    void tile(const QImage& image, const QString& caption)
    {
        // 12 is the gap after a tile, and flush_row steps by the same amount. On a 1700 sheet four
        // tiles of 400 reach 10 + 4 x 412 = 1658; a 66-wide tile would then need 1736, so it opens
        // a new row. A tile wider than the sheet gets a row to itself and is cut at the edge.
        const int w = image.width() + 12;
        if (row_width_ + w > width_)
            flush_row();
        row_.append({image, caption});
        row_width_ += w;
    }
    QImage finish()
    {
        // The last row has no heading or overflowing tile after it to close it, so without this
        // call it would be lost.
        flush_row();
        // The extra 10 pixels are the margins: y starts at 6 below, which leaves 4 under the last
        // item.
        int h = 10;
        for (const auto& it : items_)
            h += it.height;
        QImage out(width_, h, QImage::Format_ARGB32_Premultiplied);
        out.fill(QColor(0xe4, 0xe2, 0xdc));
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        QFont font = p.font();
        font.setPixelSize(13);
        p.setFont(font);
        int y = 6;
        for (const auto& it : items_) {
            if (it.is_heading) {
                QFont bold = font;
                bold.setPixelSize(17);
                bold.setBold(true);
                p.setFont(bold);
                p.setPen(QColor(0x33, 0x33, 0x3a));
                p.drawText(QPointF(10, y + 22), it.text);
                p.setFont(font);
            } else {
                // Strips are painted at the full sheet width with their left margin inside, so
                // they go at x = 0.
                p.drawImage(0, y, it.image);
            }
            y += it.height;
        }
        return out;
    }

private:
    // Either a heading, with text and a null image, or a finished row, with an image and no text.
    // `height` is what finish() both sums and steps by, so for a row it has to equal the strip's
    // height.
    struct Item {
        QImage image;
        QString text;
        int height;
        bool is_heading;
    };
    struct Tile {
        QImage image;
        QString caption;
    };

    void flush_row()
    {
        if (row_.isEmpty())
            return;
        // The tallest tile sets the row's height. Pictures hang from the top edge and captions
        // share one line below the tallest, so a row of 330-pixel portraits becomes a strip of
        // 354.
        int h = 0;
        for (const Tile& t : row_)
            h = std::max(h, t.image.height());
        QImage strip(width_, h + 24, QImage::Format_ARGB32_Premultiplied);
        strip.fill(Qt::transparent);
        QPainter p(&strip);
        QFont font = p.font();
        font.setPixelSize(12);
        p.setFont(font);
        p.setPen(QColor(0x44, 0x44, 0x4c));
        int x = 10;
        for (const Tile& t : row_) {
            p.drawImage(x, 0, t.image);
            // Narrow tiles still give their caption 60 pixels. For the 25-pixel gift picture that
            // reaches past its step of 37 into the next tile's column, so captions of small tiles
            // have to be short.
            p.drawText(QRectF(x, h + 2, std::max(t.image.width(), 60), 20),
                       Qt::AlignLeft | Qt::AlignTop, t.caption);
            x += t.image.width() + 12;
        }
        p.end();
        items_.append({strip, QString(), strip.height(), false});
        row_.clear();
        // Back to the left margin rather than 0, because the next row again paints its first tile
        // at x = 10.
        row_width_ = 10;
    }

    int width_;
    // Right end of the open row, counted from the left margin of 10 at which flush_row starts
    // painting; the two numbers have to agree.
    int row_width_ = 10;
    QList<Tile> row_;
    QList<Item> items_;
};

QString icon_file(const QString& key, const QString& v)
{
    // Back hair has no category prefix in its file name. The result is the drawing in its own
    // colours, and the silhouettes under assets/contours/ are not looked up here, which leaves
    // those parts to the tray pictures.
    if (key == u"style")
        return QStringLiteral("assets/%1.png").arg(v);
    return QStringLiteral("assets/%1-%2.png").arg(key, v);
}

// The variant icon as the category panel shows it, on a button-like tile:
// the layer picture cropped to what it draws, else the variant's tray
// picture, and "none" an empty slot in a tray of pictures.
QImage icon_tile(const Category& c, const QString& v, QSize box)
{
    QImage tile(box, QImage::Format_ARGB32_Premultiplied);
    tile.fill(QColor(0xfb, 0xfa, 0xf6));
    QImage art = load(icon_file(c.key, v));
    if (!art.isNull()) {
        // One of a mirrored pair, as the tray shows it.
        if (c.key == u"expr" || c.key == u"ears" || c.key == u"hands")
            art = art.copy(0, 0, art.width() / 2, art.height());
        // The crop comes after the halving above: taken from the whole picture, the used rect
        // would span both members of the pair and the gap between them.
        art = art.copy(make_texture(art, QString())->used);
    } else if (v != u"none") {
        art = load(QStringLiteral("assets/tray/%1-%2.png").arg(c.key, v));
    } else {
        // "none" gets the empty slot only if some variant of the category has a picture, as a
        // layer file or in the tray; otherwise the tile stays plain. Lookups that find nothing are
        // cached by load(), so asking for every size costs little.
        bool pictured = false;
        for (const QString& other : c.variants)
            pictured = pictured || !load(icon_file(c.key, other)).isNull()
                       || !load(QStringLiteral("assets/tray/%1-%2.png").arg(c.key, other)).isNull();
        if (pictured)
            art = load(QStringLiteral("assets/tray/none.png"));
    }
    if (!art.isNull()) {
        QPainter p(&tile);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The picture is fitted whole and centred, not stretched: art of 100 x 200 in a 42 x 36
        // box becomes 18 x 36, with 12 pixels free on either side.
        const QImage small = art.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        p.drawImage((box.width() - small.width()) / 2, (box.height() - small.height()) / 2, small);
    }
    return tile;
}

} // namespace

// A tile of the colour a background button shows, with its name.
QImage colour_tile(const QString& colour, QSize box)
{
    QImage tile(box, QImage::Format_ARGB32_Premultiplied);
    tile.fill(QColor(0xfb, 0xfa, 0xf6));
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xaa, 0xa3, 0x98), 1.5));
    p.setBrush(QColor(colour));
    // The swatch is a square of three quarters of the box's height: in a 66 x 55 box it measures
    // 41.25 and starts at x = 12.375, y = 6.875.
    const double side = box.height() * 0.75;
    p.drawRoundedRect(QRectF((box.width() - side) / 2, (box.height() - side) / 2, side, side), side / 4, side / 4);
    return tile;
}

// The hair at a chosen colour with the palette's strip above it, so the two
// can be compared by eye.
QImage hair_against_strip(double hue, double sat, double value, QSize size)
{
    // Only the three colour keys are set, so all other parts keep their defaults. The figure is
    // drawn at artwork size, cut to the 500 x 420 region around the head and then reduced; a
    // `size` of 200 x 168 has the same proportions and is filled exactly.
    const QImage figure = portrait(Look{{QStringLiteral("hue"), hue}, {QStringLiteral("hairSat"), sat},
                                        {QStringLiteral("hairValue"), value}},
                                   QSize(800, 660), true)
                              .copy(QRect(150, 60, 500, 420))
                              .scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage tile(figure.width(), figure.height() + 16, QImage::Format_ARGB32_Premultiplied);
    tile.fill(QColor(0xe4, 0xe2, 0xdc));
    QPainter p(&tile);
    // fromHsvF takes shares from 0 to 1, so hue has to lie within 0 to 360 and the other two
    // within 0 to 100. The strip is 14 high and the figure starts at 16, leaving a thin gap
    // between them.
    p.fillRect(QRect(0, 0, tile.width(), 14), QColor::fromHsvF(float(hue / 360), float(sat / 100), float(value / 100)));
    p.drawImage(0, 16, figure);
    return tile;
}

// Fills one Sheet from top to bottom, each section being a heading and the tiles that follow it,
// so the order of the statements is the order on the page. Returns 2 without an output path, 1 if
// the picture cannot be saved and 0 otherwise.
int main(int argc, char** argv)
{
    // A review tool run from scripts and builds: it never needs a screen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin while this object is built, so the variable has to be set
    // before it; a value already in the environment wins.
    QGuiApplication app(argc, argv);
    if (app.arguments().size() < 2) {
        QTextStream(stderr) << QStringLiteral("usage: contact-sheet OUT.png") << Qt::endl;
        return 2;
    }
    Sheet sheet(1700);
    // `big` is the model's own size and `mid` about two thirds of it, so that six fit in a row: 10
    // + 6 x 276 = 1666.
    const QSize big(400, 330), mid(264, 218), thumb(66, 55);

    sheet.heading(QStringLiteral("默认造型 · 四种背景"));
    for (const QString& bg : BACKGROUNDS)
        sheet.tile(portrait(Look{{QStringLiteral("bg"), bg}}, big, true), bg);
    for (const QString& bg : BACKGROUNDS)
        sheet.tile(colour_tile(bg, thumb), QStringLiteral("按钮"));

    // The palette's strip above the hair it chose: the flat tone must be it,
    // and the strands must read on light, dark and white hair.
    sheet.heading(QStringLiteral("发色与色条 (色相, 饱和度, 亮度)"));
    // Hue, saturation and brightness, as the caption prints them. With saturation 0 the hue has no
    // effect, so 0, 0, 100 is white hair and 0, 0, 50 mid grey.
    for (const auto& [h, sat, v] : {std::tuple{165, 100, 100}, std::tuple{0, 0, 100}, std::tuple{48, 45, 98},
                                    std::tuple{340, 30, 100}, std::tuple{0, 90, 85}, std::tuple{275, 60, 80},
                                    std::tuple{220, 20, 12}, std::tuple{25, 60, 30}, std::tuple{180, 100, 100},
                                    std::tuple{0, 0, 50}, std::tuple{230, 70, 45}, std::tuple{100, 50, 70}})
        sheet.tile(hair_against_strip(h, sat, v, QSize(200, 168)), QStringLiteral("%1, %2, %3").arg(h).arg(sat).arg(v));

    // The hands at both ends of every hand slider: always closed shapes, on
    // their sleeves at rest.
    sheet.heading(QStringLiteral("手：滑块两端"));
    // One key is changed per tile and the rest stay at their defaults, so any difference comes
    // from that slider. The crop of 600 x 280 and the 330 x 154 tile have the same proportions.
    for (const auto& [key, value] : {std::pair{"handX", -24}, std::pair{"handX", 24}, std::pair{"handY", -24},
                                     std::pair{"handY", 24}, std::pair{"handSize", 65}, std::pair{"handSize", 150},
                                     std::pair{"handAngle", -45}, std::pair{"handAngle", 45},
                                     std::pair{"handWidth", 160}, std::pair{"handHeight", 55}})
        sheet.tile(portrait(Look{{QString::fromLatin1(key), value}}, QSize(800, 660), true)
                       .copy(QRect(100, 380, 600, 280))
                       .scaled(QSize(330, 154), Qt::KeepAspectRatio, Qt::SmoothTransformation),
                   QStringLiteral("%1 %2").arg(QString::fromLatin1(key)).arg(value));

    // Legs under every hem, at the ends of "长度": long legs read long, and
    // the shoes show wherever the soles lie below the hem.
    sheet.heading(QStringLiteral("腿与下装 (长度 65 / 100 / 150)"));
    // Leaves the length at its default and varies the garments; the next loop does the reverse and
    // sets both ends of the length.
    for (const char* legs : {"short", "long"})
        for (const auto& [cloth, bottom] :
             {std::pair{"shirt", "none"}, std::pair{"shirt", "shorts"}, std::pair{"shirt", "skirt"},
              std::pair{"shirt", "trousers"}, std::pair{"dress", "none"}, std::pair{"coat", "none"}})
            sheet.tile(portrait(Look{{QStringLiteral("legs"), QString::fromLatin1(legs)},
                                     {QStringLiteral("cloth"), QString::fromLatin1(cloth)},
                                     {QStringLiteral("bottom"), QString::fromLatin1(bottom)}},
                                QSize(800, 660), true)
                           .copy(QRect(280, 420, 240, 200)),
                       QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(legs), QString::fromLatin1(cloth),
                                                      QString::fromLatin1(bottom)));
    // This crop is 40 pixels taller than the one above and reaches the bottom edge of the artwork
    // (420 + 240 = 660), so lengthened legs are not cut short.
    for (const char* legs : {"short", "long"})
        for (int length : {65, 150})
            sheet.tile(portrait(Look{{QStringLiteral("legs"), QString::fromLatin1(legs)},
                                     {QStringLiteral("legLength"), length}},
                                QSize(800, 660), true)
                           .copy(QRect(280, 420, 240, 240)),
                       QStringLiteral("%1 长度 %2").arg(QString::fromLatin1(legs)).arg(length));

    // The head at the artwork's own resolution, where line work and the
    // drawn lashes and glasses meet the eyes.
    sheet.heading(QStringLiteral("细节 (原尺寸)"));
    const QRect head(180, 70, 440, 520);
    const QString open = QStringLiteral("open");
    // An empty Look shows the figure with its defaults and serves as the reference beside the
    // others.
    for (const Look& look :
         {Look{}, Look{{QStringLiteral("expr"), open}, {QStringLiteral("lashes"), QStringLiteral("fan")}},
          Look{{QStringLiteral("expr"), open}, {QStringLiteral("accessory"), QStringLiteral("glasses")},
               {QStringLiteral("fringe"), QStringLiteral("side")}, {QStringLiteral("style"), QStringLiteral("bob")}}})
        sheet.tile(portrait(look, QSize(800, 660), true).copy(head), QString());
    const QRect torso(250, 380, 300, 250);
    for (const Look& look :
         {Look{}, Look{{QStringLiteral("cloth"), QStringLiteral("coat")}, {QStringLiteral("legs"), QStringLiteral("long")},
                {QStringLiteral("bottom"), QStringLiteral("trousers")}},
          Look{{QStringLiteral("cloth"), QStringLiteral("dress")}, {QStringLiteral("legs"), QStringLiteral("short")}},
          Look{{QStringLiteral("cloth"), QStringLiteral("none")}, {QStringLiteral("legs"), QStringLiteral("long")},
               {QStringLiteral("bottom"), QStringLiteral("skirt")}}})
        sheet.tile(portrait(look, QSize(800, 660), true).copy(torso), QString());

    // The arm stretch at both ends of its range, with and without sleeves:
    // the arms must stay on their sleeves and grow or thin outward.
    sheet.heading(QStringLiteral("手臂粗细 55 / 100 / 160"));
    for (const char* cloth : {"shirt", "coat", "dress", "none"})
        for (int thickness : {55, 100, 160})
            sheet.tile(portrait(Look{{QStringLiteral("cloth"), QString::fromLatin1(cloth)},
                                     {QStringLiteral("handThickness"), thickness}},
                                QSize(800, 660), true)
                           .copy(QRect(230, 420, 340, 170)),
                       QStringLiteral("%1 %2").arg(QString::fromLatin1(cloth)).arg(thickness));

    // Every eye with every lash set and the glasses, where the lashes must
    // sit on the upper lid.
    sheet.heading(QStringLiteral("眼睛 · 睫毛 · 眼镜"));
    for (const char* expr : {"rest", "open"})
        for (const char* extra : {"none", "single", "fan", "glasses"}) {
            Look look{{QStringLiteral("expr"), QString::fromLatin1(expr)}};
            // `extra` is a plain char pointer, and == between two of those would compare
            // addresses; the QByteArray makes it compare text. Glasses are an accessory and not a
            // lash set, hence the separate key, and that tile keeps the default lashes.
            if (QByteArray(extra) == "glasses")
                look.insert(QStringLiteral("accessory"), QStringLiteral("glasses"));
            else
                look.insert(QStringLiteral("lashes"), QString::fromLatin1(extra));
            sheet.tile(portrait(look, QSize(800, 660), true).copy(QRect(230, 300, 340, 140)),
                       QStringLiteral("%1 %2").arg(QString::fromLatin1(expr), QString::fromLatin1(extra)));
        }

    sheet.heading(QStringLiteral("组合示例"));
    // Whole figures that combine several categories; keys not listed keep their defaults, as the
    // background does in the last one. The hues 30, 330, 220 and 45 all lie between two colour
    // files, so none of them shows a file as drawn.
    const QList<Look> samples = {
        Look{{QStringLiteral("style"), QStringLiteral("bob")}, {QStringLiteral("fringe"), QStringLiteral("side")},
             {QStringLiteral("expr"), QStringLiteral("open")}, {QStringLiteral("cloth"), QStringLiteral("coat")},
             {QStringLiteral("legs"), QStringLiteral("long")}, {QStringLiteral("bottom"), QStringLiteral("trousers")},
             {QStringLiteral("hue"), 30}, {QStringLiteral("bg"), QStringLiteral("#c9dfed")}},
        Look{{QStringLiteral("style"), QStringLiteral("curl")}, {QStringLiteral("fringe"), QStringLiteral("curl")},
             {QStringLiteral("face"), QStringLiteral("heart")}, {QStringLiteral("expr"), QStringLiteral("open")},
             {QStringLiteral("lashes"), QStringLiteral("fan")}, {QStringLiteral("mouth"), QStringLiteral("smile")},
             {QStringLiteral("cloth"), QStringLiteral("dress")}, {QStringLiteral("legs"), QStringLiteral("short")},
             {QStringLiteral("accessory"), QStringLiteral("ribbon")}, {QStringLiteral("hue"), 330},
             {QStringLiteral("bg"), QStringLiteral("#efb09e")}},
        Look{{QStringLiteral("style"), QStringLiteral("twin")}, {QStringLiteral("face"), QStringLiteral("round")},
             {QStringLiteral("expr"), QStringLiteral("open")}, {QStringLiteral("ears"), QStringLiteral("point")},
             {QStringLiteral("rear"), QStringLiteral("pair")}, {QStringLiteral("accessory"), QStringLiteral("hat")},
             {QStringLiteral("legs"), QStringLiteral("long")}, {QStringLiteral("bottom"), QStringLiteral("shorts")},
             {QStringLiteral("hue"), 220}, {QStringLiteral("bg"), QStringLiteral("#3a4354")}},
        Look{{QStringLiteral("style"), QStringLiteral("bob")}, {QStringLiteral("fringe"), QStringLiteral("classic")},
             {QStringLiteral("expr"), QStringLiteral("open")}, {QStringLiteral("accessory"), QStringLiteral("glasses")},
             {QStringLiteral("legs"), QStringLiteral("short")}, {QStringLiteral("bottom"), QStringLiteral("skirt")},
             {QStringLiteral("hue"), 45}, {QStringLiteral("hairSat"), 55}},
    };
    for (const Look& look : samples)
        sheet.tile(portrait(look, big, true), QString());

    for (const Category& c : CATEGORIES) {
        sheet.heading(c.label + QStringLiteral(" (") + c.key + QLatin1Char(')'));
        for (const QString& v : c.variants) {
            // Starts with the category's own key alone. By default there are no legs and the eyes
            // are at rest, so bottoms and lashes need a second key to be shown on something
            // fitting.
            Look look{{c.key, v}};
            // Look's [] only reads: insert, or the bottoms show on no legs.
            if (c.key == u"legs" || c.key == u"bottom")
                look.insert(QStringLiteral("legs"), c.key == u"legs" ? v : QStringLiteral("long"));
            if (c.key == u"lashes")
                look.insert(QStringLiteral("expr"), QStringLiteral("open"));
            sheet.tile(portrait(look, mid, true), v);
        }
        // A loop of its own, so that the icons follow the category's portraits as a group instead
        // of standing between them.
        for (const QString& v : c.variants) {
            sheet.tile(icon_tile(c, v, QSize(42, 36)), QStringLiteral("42"));
            sheet.tile(icon_tile(c, v, thumb), QStringLiteral("66×55"));
        }
    }

    sheet.heading(QStringLiteral("发色：八个色标、灰、暗"));
    // 0 and 360 are the same hue, and mixed_hair wraps the second to the first, so both ends of
    // the series should look alike.
    const double hues[] = {0, 60, 120, 165, 180, 240, 300, 360};
    for (const QString& style : {QStringLiteral("twin"), QStringLiteral("bob"), QStringLiteral("curl")}) {
        for (double h : hues)
            sheet.tile(portrait(Look{{QStringLiteral("style"), style}, {QStringLiteral("hue"), h},
                                     {QStringLiteral("fringe"), style == u"twin" ? QStringLiteral("classic") : style == u"bob" ? QStringLiteral("side") : QStringLiteral("curl")}},
                                QSize(190, 157), true),
                       QString::number(h));
        // Here and in the dark tile only the style is set, so the fringe is the default one,
        // unlike in the hue tiles, which pair each style with its own.
        sheet.tile(portrait(Look{{QStringLiteral("style"), style}, {QStringLiteral("hairSat"), 0}},
                            QSize(190, 157), true), QStringLiteral("灰"));
        sheet.tile(portrait(Look{{QStringLiteral("style"), style}, {QStringLiteral("hairValue"), 35}},
                            QSize(190, 157), true), QStringLiteral("暗"));
    }
    sheet.heading(QStringLiteral("色标之间的过渡 (30, 90, 150, 210, 270, 330)"));
    // Five of these are halfway between two stops. 150 is not, because the drawing's own hue 165
    // is a stop as well: it lies two thirds of the way from 120.
    for (double h : {30.0, 90.0, 150.0, 210.0, 270.0, 330.0})
        sheet.tile(portrait(Look{{QStringLiteral("hue"), h}}, QSize(190, 157), true), QString::number(h));

    sheet.heading(QStringLiteral("发丝形态：描边 / 内阴影"));
    // The captions after the first are the file suffixes layer_picture adds for these switches: no
    // shade gives "-flat", no outline "-plain".
    for (const auto& [shade, outline, name] :
         {std::tuple{true, true, "F"}, std::tuple{false, true, "-flat"},
          std::tuple{true, false, "-plain"}, std::tuple{false, false, "-flat-plain"}})
        sheet.tile(portrait(Look{{QStringLiteral("shade"), shade}, {QStringLiteral("outline"), outline}},
                            mid, true),
                   QString::fromLatin1(name));

    sheet.heading(QStringLiteral("礼物图片"));
    for (const char* key : {"star", "ribbon", "flower", "heart", "hat", "box"}) {
        QImage tile(96, 96, QImage::Format_ARGB32_Premultiplied);
        tile.fill(QColor(0xff, 0xf9, 0xed));
        QSvgRenderer svg(asset_path(QStringLiteral("assets/gifts/%1.svg").arg(QString::fromLatin1(key))));
        QPainter p(&tile);
        // The drawing is fitted into 80 x 80 with its proportions kept, so at least 8 of the
        // tile's 96 pixels stay free on each side. The small copy below has no such margin and
        // fills its 25 pixels in one direction.
        QSizeF s = svg.defaultSize();
        s.scale(80, 80, Qt::KeepAspectRatio);
        svg.render(&p, QRectF((96 - s.width()) / 2, (96 - s.height()) / 2, s.width(), s.height()));
        // Ended before the tile is handed on, because copying a QImage that is still being painted
        // on makes a deep copy.
        p.end();
        sheet.tile(tile, QString::fromLatin1(key));
        QImage small(25, 25, QImage::Format_ARGB32_Premultiplied);
        small.fill(QColor(0xff, 0xf9, 0xed));
        QPainter q(&small);
        QSizeF t = svg.defaultSize();
        t.scale(25, 25, Qt::KeepAspectRatio);
        svg.render(&q, QRectF((25 - t.width()) / 2, (25 - t.height()) / 2, t.width(), t.height()));
        q.end();
        sheet.tile(small, QStringLiteral("25"));
    }

    const QImage out = sheet.finish();
    // QImage chooses the format from the name's extension, so the path has to end in one it can
    // write, such as .png.
    if (!out.save(app.arguments()[1])) {
        QTextStream(stderr) << QStringLiteral("cannot write ") << app.arguments()[1] << Qt::endl;
        return 1;
    }
    return 0;
}
