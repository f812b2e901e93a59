#pragma once

#include <QByteArray>
#include <QImage>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

// One artwork source: an SVG whose top-level <g> elements are named cels.
// A group's kind is its id up to the first hyphen:
//   fill   opens a new cel (its alpha is what the following groups clip to)
//   shade, light, blush   painted only where the open cel is opaque
//   line   line work over everything before it
// Keeping shading clipped by construction lets the sources draw loose
// shadow shapes that simply overflow the silhouette.
struct CelSvg {
    QByteArray text;
    QStringList groups; // top-level group ids in document order
    QString error;

    static CelSvg load(const QString& path);
    bool ok() const { return error.isEmpty(); }
    bool has_kind(const QString& kind) const;

    // The picture at `size` with every group whose kind is in `skip` left out.
    QImage compose(QSize size, const QSet<QString>& skip = {}) const;
    // Only the group `id` (plus <defs>), in place, at `size`.
    QImage render_group(const QString& id, QSize size) const;
};

QString group_kind(const QString& id);
