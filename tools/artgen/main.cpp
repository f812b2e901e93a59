// artgen: renders the artwork sources under art/ into the shipped assets/.
//
//   artgen ART_DIR ASSET_DIR [NAME_FILTER]
//
// art/layers/*.svg  one PNG each; a source with a "blush" group also gives
//                   NAME-plain.png without it, one with "end" groups also
//                   NAME-upper.png without them and NAME-end.png of them only
// art/hair/*.svg    the four forms (base, -flat, -plain, -flat-plain), each at
//                   its own hue, the six hue stops and grey
// art/tray/*.svg    assets/tray/NAME.png at twice the tray's icon box, plus
//                   the small body's tray picture made from body-base and
//                   the front accessory's stickers' pictures from art/gifts
// art/gifts/*.svg   copied to assets/gifts/
// plus assets/contours/, the silhouettes of the parts drawn in code.
#include "cel_svg.h"
#include "contours.h"
#include "recolor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>
#include <algorithm>
#include <functional>

namespace {

const QSize ART_SIZE(800, 660);
const int HUE_STOPS[] = {0, 60, 120, 180, 240, 300};
const QSize TRAY_SIZE(84, 72); // twice the category panel's 42 x 36 icon box
// The front accessory's variants that pin a sticker (art/gifts/KEY.svg).
const char* const STICKERS[] = {"star", "ribbon", "flower", "heart", "hat"};

QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

bool write_png(const QImage& image, const QString& path)
{
    // Straight alpha with zeroed colour under transparent pixels, so the
    // renderer's premultiplied textures carry no fringe colour.
    QImageWriter writer(path, "png");
    writer.setQuality(0); // the PNG handler maps quality 0 to the strongest zlib level
    if (!writer.write(image.convertToFormat(QImage::Format_ARGB32))) {
        err() << path << ": " << writer.errorString() << Qt::endl;
        return false;
    }
    return true;
}

QStringList sources(const QString& dir)
{
    QStringList out;
    for (const QString& name : QDir(dir).entryList({QStringLiteral("*.svg")}, QDir::Files,
                                                   QDir::Name))
        out << dir + QLatin1Char('/') + name;
    return out;
}

QString stem(const QString& path)
{
    return QFileInfo(path).completeBaseName();
}

// Calls `make` with the name and drawing of every source under `dir` whose
// name contains `filter`; stops at the first that does not load or make.
bool each_source(const QString& dir, const QString& filter,
                 const std::function<bool(const QString&, const CelSvg&)>& make)
{
    for (const QString& path : sources(dir)) {
        const QString name = stem(path);
        if (!name.contains(filter))
            continue;
        const CelSvg svg = CelSvg::load(path);
        if (!svg.ok()) {
            err() << svg.error << Qt::endl;
            return false;
        }
        if (!make(name, svg))
            return false;
    }
    return true;
}

// The groups of `svg` (with their pictures) that are, or are not, the end
// piece: ids whose second part is "end" (fill-end-shoes).
QImage compose_part(const CelSvg& svg, const QList<QImage>& pictures, bool end)
{
    QStringList groups;
    QList<QImage> kept;
    for (qsizetype i = 0; i < svg.groups.size(); ++i)
        if ((svg.groups[i].section(QLatin1Char('-'), 1, 1) == u"end") == end) {
            groups << svg.groups[i];
            kept << pictures[i];
        }
    return compose_cels(groups, kept);
}

bool layers(const QString& art, const QString& out, const QString& filter, int* count)
{
    return each_source(art + QStringLiteral("/layers"), filter, [&](const QString& name, const CelSvg& svg) {
        const QList<QImage> pictures = svg.render_groups(ART_SIZE);
        const QString base = out + QLatin1Char('/') + name;
        if (!write_png(compose_cels(svg.groups, pictures), base + QStringLiteral(".png")))
            return false;
        ++*count;
        // A part that follows a length slider: the end piece is moved, the
        // rest stretched down to it.
        if (std::any_of(svg.groups.cbegin(), svg.groups.cend(),
                        [](const QString& id) { return id.section(QLatin1Char('-'), 1, 1) == u"end"; })) {
            if (!write_png(compose_part(svg, pictures, false), base + QStringLiteral("-upper.png"))
                || !write_png(compose_part(svg, pictures, true), base + QStringLiteral("-end.png")))
                return false;
            *count += 2;
        }
        if (svg.has_kind(QStringLiteral("blush"))) {
            if (!write_png(svg.compose(ART_SIZE, {QStringLiteral("blush")}),
                           out + QLatin1Char('/') + name + QStringLiteral("-plain.png")))
                return false;
            ++*count;
        }
        return true;
    });
}

bool hair(const QString& art, const QString& out, const QString& filter, int* count)
{
    struct Form {
        const char* suffix;
        QSet<QString> skip;
    };
    const Form forms[] = {
        {"", {}},
        {"-flat", {QStringLiteral("shade")}},
        {"-plain", {QStringLiteral("line")}},
        {"-flat-plain", {QStringLiteral("shade"), QStringLiteral("line")}},
    };
    return each_source(art + QStringLiteral("/hair"), filter, [&](const QString& name, const CelSvg& svg) {
        const QList<QImage> pictures = svg.render_groups(ART_SIZE);
        for (const Form& form : forms) {
            const QString base = out + QLatin1Char('/') + name + QLatin1String(form.suffix);
            // Every colour file lays down the same cels, each recoloured per
            // pixel (ornaments as drawn), so all of them keep the same alpha.
            const auto colouring = [&](const Recolour& recolour) {
                return compose_cels(svg.groups, pictures, form.skip, recolour);
            };
            bool ok = write_png(colouring([](const QImage& i) { return hue_stop(i, BASE_HUE); }),
                                base + QStringLiteral(".png"));
            for (int hue : HUE_STOPS)
                ok = ok && write_png(colouring([hue](const QImage& i) { return hue_stop(i, hue); }),
                                     base + QStringLiteral("-h") + QString::number(hue) + QStringLiteral(".png"));
            ok = ok && write_png(colouring(grey_stop), base + QStringLiteral("-gray.png"));
            if (!ok)
                return false;
            *count += 8;
        }
        return true;
    });
}

QRect drawn_rect(const QImage& image)
{
    QRect r;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 8)
                r |= QRect(x, y, 1, 1);
    return r;
}

// Pictures for the tray buttons of variants no layer file draws. The small
// body is the body as the portrait squashes it (0.78 as tall), set in the
// room the full body's icon fills, so the two read as two sizes.
bool tray(const QString& art, const QString& out, const QString& filter, int* count)
{
    QDir().mkpath(out + QStringLiteral("/tray"));
    const bool ok = each_source(art + QStringLiteral("/tray"), filter, [&](const QString& name, const CelSvg& svg) {
        if (!write_png(svg.compose(TRAY_SIZE), out + QStringLiteral("/tray/") + name + QStringLiteral(".png")))
            return false;
        ++*count;
        return true;
    });
    if (!ok)
        return false;
    // A sticker's tray picture is the sticker itself, as large as the empty
    // slot of "none".
    for (const char* key : STICKERS) {
        const QString name = QStringLiteral("accessory-") + QLatin1String(key);
        if (!name.contains(filter))
            continue;
        QSvgRenderer svg(art + QStringLiteral("/gifts/") + QLatin1String(key) + QStringLiteral(".svg"));
        if (!svg.isValid()) {
            err() << QStringLiteral("cannot read the sticker ") << key << Qt::endl;
            return false;
        }
        QSizeF fit = svg.viewBoxF().size();
        fit.scale(56, 56, Qt::KeepAspectRatio);
        QImage picture(TRAY_SIZE, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        svg.render(&p, QRectF(QPointF((TRAY_SIZE.width() - fit.width()) / 2, (TRAY_SIZE.height() - fit.height()) / 2 - 3),
                              fit));
        p.end();
        if (!write_png(picture, out + QStringLiteral("/tray/") + name + QStringLiteral(".png")))
            return false;
        ++*count;
    }
    if (!QStringLiteral("body-small").contains(filter))
        return true;
    const CelSvg body = CelSvg::load(art + QStringLiteral("/layers/body-base.svg"));
    if (!body.ok()) {
        err() << body.error << Qt::endl;
        return false;
    }
    const QImage full = body.compose(ART_SIZE);
    const QRect drawn = drawn_rect(full);
    const double fit = std::min(TRAY_SIZE.width() / double(drawn.width()),
                                TRAY_SIZE.height() / double(drawn.height()));
    const QSizeF small(drawn.width() * fit * 0.8, drawn.height() * fit * 0.8 * 0.78);
    QImage picture(TRAY_SIZE, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(QPointF((TRAY_SIZE.width() - small.width()) / 2,
                               (TRAY_SIZE.height() - small.height()) / 2),
                       small),
                full, drawn);
    p.end();
    if (!write_png(picture, out + QStringLiteral("/tray/body-small.png")))
        return false;
    ++*count;
    return true;
}

bool gifts(const QString& art, const QString& out, int* count)
{
    QDir().mkpath(out + QStringLiteral("/gifts"));
    for (const QString& path : sources(art + QStringLiteral("/gifts"))) {
        const QString target = out + QStringLiteral("/gifts/") + QFileInfo(path).fileName();
        QFile::remove(target);
        if (!QFile::copy(path, target)) {
            err() << QStringLiteral("cannot copy ") << path << Qt::endl;
            return false;
        }
        QFile(target).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                     | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        ++*count;
    }
    return true;
}

bool contours(const QString& art, const QString& out, const QString& filter, int* count)
{
    QDir().mkpath(out + QStringLiteral("/contours"));
    QString error;
    const auto images = draw_contours(art + QStringLiteral("/gifts"), &error);
    if (!error.isEmpty()) {
        err() << error << Qt::endl;
        return false;
    }
    for (auto it = images.cbegin(); it != images.cend(); ++it) {
        if (!it.key().contains(filter))
            continue;
        if (!write_png(it.value(), out + QStringLiteral("/contours/") + it.key() + QStringLiteral(".png")))
            return false;
        ++*count;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        err() << QStringLiteral("usage: artgen ART_DIR ASSET_DIR [NAME_FILTER]") << Qt::endl;
        return 2;
    }
    const QString art = args[1], out = args[2];
    const QString filter = args.size() > 3 ? args[3] : QString();
    QDir().mkpath(out);
    int count = 0;
    const bool ok = layers(art, out, filter, &count) && hair(art, out, filter, &count)
                    && tray(art, out, filter, &count) && gifts(art, out, &count) && contours(art, out, filter, &count);
    QTextStream(stdout) << QStringLiteral("artgen: ") << count << QStringLiteral(" files written to ") << out << Qt::endl;
    return ok ? 0 : 1;
}
