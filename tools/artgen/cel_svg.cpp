/*
 * Checks a layered SVG and flattens its top-level groups into one picture. Loading parses the text
 * once to validate it and collect the group ids, but keeps the raw bytes; rendering a group
 * filters those bytes again and draws what remains. Composing then stacks the pictures, pairing
 * them with the ids by index. A failed load may leave some groups filled in, so ok() has to be
 * consulted first.
 */
#include "cel_svg.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

const QSet<QString> KINDS = {QStringLiteral("fill"), QStringLiteral("shade"),
                             QStringLiteral("light"), QStringLiteral("blush"),
                             QStringLiteral("line")};

// Anything not listed here counts as drawable, so load rejects it at the top level.
bool is_drawable(QStringView name)
{
    return name != u"defs" && name != u"title" && name != u"desc" && name != u"metadata"
           && name != u"style";
}

// Copies the document, keeping only the top-level group `keep`.
QByteArray only_group(const QByteArray& text, const QString& keep)
{
    QXmlStreamReader in(text);
    QByteArray out;
    QXmlStreamWriter w(&out);
    // Counts open elements: the root raises it to 1, so its direct children are met at depth 1.
    int depth = 0;
    while (!in.atEnd()) {
        in.readNext();
        if (in.isStartElement()) {
            if (depth == 1 && in.name() == u"g"
                && in.attributes().value(QStringLiteral("id")) != keep) {
                // This reads through the group's end tag, so neither depth nor the writer sees
                // that tag; writing it would close the root early.
                in.skipCurrentElement();
                continue;
            }
            ++depth;
        } else if (in.isEndElement()) {
            --depth;
        }
        w.writeCurrentToken(in);
    }
    return out;
}

} // namespace

QString group_kind(const QString& id)
{
    // "fill-ornament-ties" gives "fill". A missing id gives an empty kind, which is not in KINDS,
    // so load refuses the group.
    return id.section(QLatin1Char('-'), 0, 0);
}

CelSvg CelSvg::load(const QString& path)
{
    CelSvg svg;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        svg.error = QStringLiteral("cannot read %1").arg(path);
        return svg;
    }
    svg.text = file.readAll();
    QXmlStreamReader in(svg.text);
    int depth = 0;
    while (!in.atEnd()) {
        in.readNext();
        if (in.isStartElement()) {
            if (depth == 1) {
                const QString id = in.attributes().value(QStringLiteral("id")).toString();
                if (in.name() == u"g") {
                    if (!KINDS.contains(group_kind(id))) {
                        svg.error = QStringLiteral("%1: group \"%2\" has no known kind")
                                        .arg(path, id);
                        return svg;
                    }
                    svg.groups << id;
                } else if (is_drawable(in.name())) {
                    svg.error = QStringLiteral("%1: <%2> outside a named group")
                                    .arg(path, in.name().toString());
                    return svg;
                }
            }
            ++depth;
        } else if (in.isEndElement()) {
            --depth;
        }
    }
    // A parse error also ends the loop, so it is tested first; otherwise a broken file could be
    // reported as having no groups.
    if (in.hasError())
        svg.error = QStringLiteral("%1: %2").arg(path, in.errorString());
    else if (svg.groups.isEmpty())
        svg.error = QStringLiteral("%1: no groups").arg(path);
    return svg;
}

bool CelSvg::has_kind(const QString& kind) const
{
    for (const QString& id : groups)
        if (group_kind(id) == kind)
            return true;
    return false;
}

QImage CelSvg::render_group(const QString& id, QSize size) const
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(only_group(text, id));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(QPointF(0, 0), size));
    return image;
}

QList<QImage> CelSvg::render_groups(QSize size) const
{
    QList<QImage> out;
    for (const QString& id : groups)
        out << render_group(id, size);
    return out;
}

QImage CelSvg::compose(QSize size, const QSet<QString>& skip) const
{
    return compose_cels(groups, render_groups(size), skip);
}

bool is_ornament(const QString& id)
{
    return id.section(QLatin1Char('-'), 1, 1) == u"ornament";
}

QImage compose_cels(const QStringList& groups, const QList<QImage>& pictures,
                    const QSet<QString>& skip, const Recolour& recolour)
{
    if (pictures.isEmpty())
        return {};
    QImage canvas(pictures.first().size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    // The open cel, null when there is none. Shading gathers here before the cel reaches the
    // canvas.
    QImage cel;
    auto flush = [&] {
        if (cel.isNull())
            return;
        QPainter p(&canvas);
        p.drawImage(0, 0, cel);
        cel = QImage();
    };
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const QString& id = groups[i];
        const QString kind = group_kind(id);
        // Skipping "fill" means no cel ever opens, so shading is dropped too and only lines
        // remain.
        if (skip.contains(kind))
            continue;
        const QImage layer = recolour && !is_ornament(id) ? recolour(pictures[i]) : pictures[i];
        if (kind == u"fill") {
            flush();
            cel = layer.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        } else if (kind == u"line") {
            // Puts the cel beneath the line and closes it: in fill, line, shade, the shade is
            // dropped.
            flush();
            QPainter p(&canvas);
            p.drawImage(0, 0, layer);
        } else if (!cel.isNull()) {
            QPainter p(&cel);
            // Keeps the cel's alpha: opaque shade over an edge pixel of alpha 0.5 changes its
            // colour but leaves 0.5.
            p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
            p.drawImage(0, 0, layer);
        }
    }
    // The last cel has no later fill or line to lay it down.
    flush();
    return canvas;
}
