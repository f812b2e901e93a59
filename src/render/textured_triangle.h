#pragma once

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QTransform>
#include <optional>
#include <span>
#include <vector>

// Texture mapping of triangles with an exact, seamless fill rule.
//
// A pixel belongs to a triangle when its centre lies inside; a centre on an
// edge belongs to exactly one of two triangles sharing that edge, so a fan of
// triangles covers every pixel once and shows no seam. The sample at a pixel
// depends only on the pixel and the map to texel coordinates, never on the
// triangle around it, so triangles that share one map paint exactly what the
// polygon made of them would.
//
// Sampling is bilinear on premultiplied pixels, texels beyond an image
// repeating its edge; texel i spans [i, i + 1). A tint scales the sample's
// colour channels by color_mul / 256 and its alpha by alpha_mul / 256 (a tint
// (k, k, k, t) is color_mul = k t 256, alpha_mul = t 256); it is applied to
// the sample, which is then blended over the target.

// The first and last pixel of an image row that are not zero; first > last
// for a row that is all zero.
struct RowExtent {
    int first;
    int last;
};

// The extents of every row of `image` (Format_ARGB32_Premultiplied).
std::vector<RowExtent> row_extents(const QImage& image);

// One image sampled by a textured triangle.
struct TexelSource {
    const QImage* image = nullptr; // Format_ARGB32_Premultiplied
    QPoint origin;                 // texel coordinate of image pixel (0, 0)
    int color_mul = 256;
    int alpha_mul = 256;
    // row_extents(*image) when known: lets blend_textured_fan pass over
    // pixels whose four texels are all zero, which paint nothing.
    std::span<const RowExtent> rows = {};
};

// Blends the tinted samples of `sources`, one after the other, over the
// triangle `corners` of `target` (target pixels). `to_texel` maps target
// pixel coordinates to texel coordinates.
void draw_textured_triangle(QImage& target, const QPointF (&corners)[3], const QTransform& to_texel,
                            std::span<const TexelSource> sources);

// Writes the untinted samples of `images` (all of one size, texel `origin`
// at pixel (0, 0)) into the pixels of `outs` (one per image, all of one
// size) inside the triangle, replacing them. Coordinates are those of a
// larger picture whose pixel `out_origin` is pixel (0, 0) of each output.
// Images of one size share the work of finding their texels.
void sample_textured_triangle(std::span<QImage* const> outs, QPoint out_origin, const QPointF (&corners)[3],
                              const QTransform& to_texel, std::span<const QImage* const> images, QPoint origin);

// What sampling `sources` (images of one size and origin) with
// sample_textured_triangle over the pixels `area`, triangle (centre,
// ring[k], ring[k + 1]) by triangle with the map maps[k] (none: skipped),
// then blending each sampled image over `target` in turn with blend_tinted
// paints, without keeping the samples. `target` pixel (0, 0) is pixel
// `target_origin` of the larger picture. False, painting nothing, when the
// triangles could share a pixel (a folded ring), where a later sample would
// have replaced an earlier one, or the images are not of one size and origin.
bool blend_textured_fan(QImage& target, QPoint target_origin, QRect area, QPointF centre,
                        std::span<const QPointF> ring, std::span<const std::optional<QTransform>> maps,
                        std::span<const TexelSource> sources);

// Blends `sample`, tinted, over `target`; both are placed in a larger
// picture by their origins.
void blend_tinted(QImage& target, QPoint target_origin, const QImage& sample, QPoint sample_origin, int color_mul,
                  int alpha_mul);

// `s` laid over `d` (`n` premultiplied pixels each) by source-over: the
// pixels QPainter's raster engine lays there.
void blend_over(uint32_t* d, const uint32_t* s, int64_t n);

// The affine map taking the three points `from` onto the three points `to`;
// false when `from` is degenerate.
bool triangle_map(const QPointF (&from)[3], const QPointF (&to)[3], QTransform& map);

// The samplers and blends run eight pixels at a time with AVX2 where the
// processor has it, four with SSE2 otherwise, painting the very same pixels.
// allow_avx2(false) keeps them to SSE2, so tests can compare the two; returns
// whether AVX2 is in use after the call.
bool allow_avx2(bool allowed);
