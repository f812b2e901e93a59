#pragma once

#include <QByteArray>
#include <QImage>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

// One artwork source: an SVG whose top-level <g> elements are named cels.
// A group's kind is its id up to the first hyphen:
//   fill   opens a new cel (its alpha is what the following groups clip to)
//   shade, light, blush   painted only where the open cel is opaque
//   line   line work over everything before it
// Keeping shading clipped by construction lets the sources draw loose
// shadow shapes that simply overflow the silhouette.
// A group whose id continues with "ornament" (fill-ornament-ties) is not
// part of the hair: the hair colourings leave it as drawn.
using Recolour = std::function<QImage(const QImage&)>;

struct CelSvg {
    QByteArray text;
    QStringList groups; // top-level group ids in document order
    QString error;

    static CelSvg load(const QString& path);
    bool ok() const { return error.isEmpty(); }
    bool has_kind(const QString& kind) const;

    // The picture at `size` with every group whose kind is in `skip` left out.
    QImage compose(QSize size, const QSet<QString>& skip = {}) const;
    // Every group rendered on its own, in document order, for compose_cels.
    QList<QImage> render_groups(QSize size) const;
    // Only the group `id` (plus <defs>), in place, at `size`.
    QImage render_group(const QString& id, QSize size) const;
};

QString group_kind(const QString& id);
bool is_ornament(const QString& id);

// Composes pictures of `groups` (as render_groups made them), skipping the
// kinds in `skip`; `recolour`, when given, turns every group that is not an
// ornament before it is laid down, so all colourings keep the same alpha.
QImage compose_cels(const QStringList& groups, const QList<QImage>& pictures,
                    const QSet<QString>& skip = {}, const Recolour& recolour = {});
