#pragma once

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QTransform>
#include <span>

// One image sampled by a textured triangle. Colour channels (premultiplied)
// are scaled by color_mul / 256 and alpha by alpha_mul / 256, so a tint
// (k, k, k, t) is color_mul = k * t * 256, alpha_mul = t * 256.
struct TexelSource {
    const QImage* image = nullptr; // Format_ARGB32_Premultiplied
    QPoint origin;                 // texel coordinate of image pixel (0, 0)
    int color_mul = 256;
    int alpha_mul = 256;
};

// Paints the triangle `corners` (target pixels) into `target`
// (Format_ARGB32_Premultiplied), blending the sources over it one after the
// other with bilinear sampling; texels beyond an image repeat its edge.
// `to_texel` maps target pixel coordinates to texel coordinates (texel i
// spans [i, i + 1)).
//
// A pixel is painted when its centre lies inside the triangle; a centre on an
// edge belongs to exactly one of two triangles sharing that edge, so a fan of
// triangles paints every pixel once and shows no seam. The colour of a pixel
// depends only on the pixel and `to_texel`, never on the triangle around it,
// so triangles that share one `to_texel` paint exactly what one larger
// polygon made of them would.
void draw_textured_triangle(QImage& target, const QPointF (&corners)[3],
                            const QTransform& to_texel, std::span<const TexelSource> sources);

// The affine map taking the three points `from` onto the three points `to`;
// false when `from` is degenerate.
bool triangle_map(const QPointF (&from)[3], const QPointF (&to)[3], QTransform& map);
