/*
 * Replays a frame's events in software and counts what became of each fragment. The first pass
 * draws the picture and leaves, per pixel, the number of the last opaque triangle and of the last
 * opaque primitive. The second covers the same pixels again and compares each fragment's number
 * with those, since what hides a fragment is known only once the whole frame is drawn. Both passes
 * share one walk and one rasteriser, so their numbers and pixels agree.
 */
#include "PixelCensus.h"

#include <algorithm>
#include <cmath>

#include "base/Image.h"

const char* kindName(PixelKind kind) {
    switch (kind) {
    case PixelKind::Sprite: return "sprites";
    case PixelKind::Fill: return "fills";
    case PixelKind::LineCore: return "line cores";
    case PixelKind::LineFringe: return "line fringes";
    }
    return "?";
}

namespace {

struct Point {
    double x, y;
};

// Twice the signed area of the triangle a, b, (px, py): zero on the line through a and b, with
// opposite signs on its two sides. For a = (0, 0), b = (4, 0) and the point (0, 4) it is 16.
double edge(const Point& a, const Point& b, double px, double py) {
    return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}

// A centre exactly on an edge belongs to one of the two triangles that share it: to the one for
// which the edge runs down, or left along a horizontal (any fixed rule counts each pixel once).
bool owns(const Point& a, const Point& b) { return b.y > a.y || (b.y == a.y && b.x < a.x); }

int level(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

// The texel at (i, j), wrapped, as four values 0 to 1 in the order r, g, b, a.
void texel(const Image& image, int i, int j, double out[4]) {
    const int w = image.width(), h = image.height();
    // The remainder of a negative number is negative or zero in C++, hence the second step: with w
    // = 4, i = -1 becomes -1, then 3. The image must not be empty, or this divides by zero.
    i = ((i % w) + w) % w;
    j = ((j % h) + h) % h;
    const uint32_t p = image.pixels()[static_cast<size_t>(j) * static_cast<size_t>(w) + static_cast<size_t>(i)];
    out[0] = ((p >> 16) & 0xff) / 255.0;
    out[1] = ((p >> 8) & 0xff) / 255.0;
    out[2] = (p & 0xff) / 255.0;
    out[3] = (p >> 24) / 255.0;
}

void sample(const Image& image, double s, double t, double out[4]) {
    // Texel centres lie at half steps, so half a texel comes off. With a width of 4, s = 0 gives u
    // = -0.5, which blends texel -1 (wrapped to 3) and texel 0 in equal shares.
    const double u = s * image.width() - 0.5, v = t * image.height() - 0.5;
    const double fu = std::floor(u), fv = std::floor(v);
    const int i = static_cast<int>(fu), j = static_cast<int>(fv);
    const double a = u - fu, b = v - fv;
    double t00[4], t10[4], t01[4], t11[4];
    texel(image, i, j, t00);
    texel(image, i + 1, j, t10);
    texel(image, i, j + 1, t01);
    texel(image, i + 1, j + 1, t11);
    for (int c = 0; c < 4; ++c)
        out[c] = (1 - b) * ((1 - a) * t00[c] + a * t10[c]) + b * ((1 - a) * t01[c] + a * t11[c]);
}

PixelKind kindOf(const FrameEvent& event, const BatchVertex* v[3]) {
    // The texture is tested first, so a textured line counts as a sprite. An untextured line
    // triangle is core when its three corners share one alpha, and fringe when alpha varies across
    // it.
    if (event.primitive.state.texture >= 0) return PixelKind::Sprite;
    if (!event.line) return PixelKind::Fill;
    return v[0]->a == v[1]->a && v[1]->a == v[2]->a ? PixelKind::LineCore : PixelKind::LineFringe;
}

// Calls `visit(pixelIndex, l0, l1, l2)` for every pixel whose centre the triangle covers, with the
// centre's barycentric weights.
template <typename Visit>
void rasterise(const Point (&p)[3], int width, int height, Visit&& visit) {
    const double area = edge(p[0], p[1], p[2].x, p[2].y);
    // Written as a negation so that a NaN area is turned away along with a zero one; the weights
    // below divide by this area.
    if (!(std::fabs(area) > 0.0)) return;
    // Counter-clockwise in these coordinates, so that inside is where every edge function is positive.
    const int o[3] = {0, area > 0 ? 1 : 2, area > 0 ? 2 : 1};
    // Swapping the last two corners flips the sign of the area, so -16 becomes 16. The array o
    // remembers which of the caller's corners each one was.
    const Point q[3] = {p[o[0]], p[o[1]], p[o[2]]};
    const double sign = std::fabs(area);
    const double minX = std::min({q[0].x, q[1].x, q[2].x}), maxX = std::max({q[0].x, q[1].x, q[2].x});
    const double minY = std::min({q[0].y, q[1].y, q[2].y}), maxY = std::max({q[0].y, q[1].y, q[2].y});
    // The first column whose centre is not left of minX: 2.3 gives ceil(1.8) = 2, with its centre
    // at 2.5. Clamping to the window keeps the pixel index within the caller's arrays.
    const int x0 = std::max(0, static_cast<int>(std::ceil(minX - 0.5)));
    const int x1 = std::min(width - 1, static_cast<int>(std::floor(maxX - 0.5)));
    const int y0 = std::max(0, static_cast<int>(std::ceil(minY - 0.5)));
    const int y1 = std::min(height - 1, static_cast<int>(std::floor(maxY - 0.5)));
    // Entry k is for the edge opposite corner k, the same order as e below.
    const bool own[3] = {owns(q[1], q[2]), owns(q[2], q[0]), owns(q[0], q[1])};
    for (int y = y0; y <= y1; ++y) {
        const double cy = y + 0.5;
        for (int x = x0; x <= x1; ++x) {
            const double cx = x + 0.5;
            const double e[3] = {edge(q[1], q[2], cx, cy), edge(q[2], q[0], cx, cy), edge(q[0], q[1], cx, cy)};
            bool inside = true;
            for (int k = 0; k < 3 && inside; ++k) inside = e[k] > 0 || (e[k] == 0 && own[k]);
            if (!inside) continue;
            double l[3];
            // An edge function over the area is the weight of the opposite corner; o puts it back
            // in the caller's order, which visit relies on to mix the corners' values.
            for (int k = 0; k < 3; ++k) l[o[k]] = e[k] / sign;
            visit(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x), l[0], l[1], l[2]);
        }
    }
}

}  // namespace

Census takeCensus(const std::vector<FrameEvent>& events, const std::vector<const Image*>& textures, int width,
                  int height) {
    Census census;
    census.width = width;
    census.height = height;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    census.picture.assign(count * 3, 0);
    // Per pixel, the number of the latest opaque fragment's triangle (or clear), -1 for none.
    std::vector<int64_t> lastOpaque(count, -1);
    // And the number of the latest opaque primitive's first triangle, as the renderer's core judges
    // primitives opaque: written as they are, or untextured at full alpha at every corner.
    std::vector<int64_t> lastOpaquePrimitive(count, -1);
    // From the 640 x 480 space to window pixels: at 1024 x 768 both factors are 1.6.
    const double across = width / 640.0, down = height / 480.0;
    const auto cellOf = [&](size_t pixel) {
        const int x = static_cast<int>(pixel % static_cast<size_t>(width)),
                  y = static_cast<int>(pixel / static_cast<size_t>(width));
        // Multiplying before dividing keeps the cell from 0 to 3: at a width of 1024, x = 256
        // gives 1 and x = 1023 gives 4092 / 1024 = 3.
        return (y * Census::Grid / height) * Census::Grid + x * Census::Grid / width;
    };
    // Cells differ in size when the window does not divide by 4: a width of 6 gives columns of 2,
    // 1, 2 and 1 pixels.
    for (size_t i = 0; i < count; ++i) ++census.pixels[static_cast<size_t>(cellOf(i))];

    const auto opaquePrimitive = [](const TriangleBatch& p) {
        // Without blending, alpha plays no part, even a texture's. A blended texture never counts
        // as opaque here, whatever its texels hold.
        if (!p.state.blending) return true;
        if (p.state.texture >= 0) return false;
        for (const BatchVertex& v : p.vertices)
            if (!(v.a >= 1.0f)) return false;
        return true;
    };
    // Walks every triangle in drawing order, numbering clears and triangles alike; each triangle
    // also gets its primitive's number (that of its first triangle).
    const auto walk = [&](auto&& onClear, auto&& onTriangle) {
        int64_t number = 0;
        for (const FrameEvent& event : events) {
            if (event.clear) {
                onClear(event, number++);
                continue;
            }
            const std::vector<uint32_t>& indices = event.primitive.indices;
            const int64_t primitive = number;
            // One or two indices left over at the end form no triangle and take no number.
            for (size_t t = 0; t + 2 < indices.size(); t += 3) {
                const BatchVertex* v[3] = {&event.primitive.vertices[indices[t]],
                                           &event.primitive.vertices[indices[t + 1]],
                                           &event.primitive.vertices[indices[t + 2]]};
                onTriangle(event, v, number++, primitive);
            }
        }
    };

    // First pass: the picture, in order.
    walk(
        [&](const FrameEvent& event, int64_t number) {
            const uint8_t rgb[3] = {static_cast<uint8_t>(level(event.r)), static_cast<uint8_t>(level(event.g)),
                                    static_cast<uint8_t>(level(event.b))};
            for (size_t i = 0; i < count; ++i) std::copy(rgb, rgb + 3, &census.picture[i * 3]);
            // A clear covers every pixel, so all fragments before it end up both hidden and
            // rejected.
            std::fill(lastOpaque.begin(), lastOpaque.end(), number);
            std::fill(lastOpaquePrimitive.begin(), lastOpaquePrimitive.end(), number);
        },
        [&](const FrameEvent& event, const BatchVertex* v[3], int64_t number, int64_t primitive) {
            const bool wholeOpaque = opaquePrimitive(event.primitive);
            const DrawState& state = event.primitive.state;
            // A texture name outside the list, or a null entry, leaves the corner colours
            // unmodulated; the triangle still counts as a sprite.
            const Image* image =
                state.texture >= 0 && static_cast<size_t>(state.texture) < textures.size() ? textures[static_cast<size_t>(state.texture)] : nullptr;
            KindCount& kind = census.kinds[static_cast<size_t>(kindOf(event, v))];
            ++kind.triangles;
            const Point p[3] = {{v[0]->x * across, v[0]->y * down}, {v[1]->x * across, v[1]->y * down},
                                {v[2]->x * across, v[2]->y * down}};
            rasterise(p, width, height, [&](size_t pixel, double l0, double l1, double l2) {
                const auto mix = [&](float BatchVertex::*field) {
                    return l0 * v[0]->*field + l1 * v[1]->*field + l2 * v[2]->*field;
                };
                double colour[4] = {std::clamp(mix(&BatchVertex::r), 0.0, 1.0), std::clamp(mix(&BatchVertex::g), 0.0, 1.0),
                                    std::clamp(mix(&BatchVertex::b), 0.0, 1.0), std::clamp(mix(&BatchVertex::a), 0.0, 1.0)};
                if (image) {
                    double t[4];
                    // Texture coordinates go in unclamped, because values outside 0 to 1 repeat
                    // the image.
                    sample(*image, mix(&BatchVertex::s), mix(&BatchVertex::t), t);
                    for (int c = 0; c < 4; ++c) colour[c] *= t[c];
                }
                uint8_t* dst = &census.picture[pixel * 3];
                // Alpha is rounded before use, so the counts and the blend agree: 0.999 becomes
                // 255 and is opaque, 0.001 becomes 0 and is transparent.
                const int alpha = level(colour[3]);
                const bool opaque = !state.blending || alpha == 255;
                bool changed = false;
                for (int c = 0; c < 3; ++c) {
                    const double a = state.blending ? alpha / 255.0 : 1.0;
                    // White at alpha 128 over a level of 100 gives 0.502 + 0.392 * 0.498 = 0.697,
                    // stored as 178. Comparing stored bytes means that a fragment repainting the
                    // same colour is not counted as changed.
                    const auto value = static_cast<uint8_t>(level(colour[c] * a + dst[c] / 255.0 * (1 - a)));
                    changed = changed || value != dst[c];
                    dst[c] = value;
                }
                ++kind.touched;
                kind.transparent += state.blending && alpha == 0;
                kind.changed += changed;
                kind.opaque += opaque;
                const auto cell = static_cast<size_t>(cellOf(pixel));
                ++census.touched[cell];
                census.changed[cell] += changed;
                // Numbers grow in drawing order, so overwriting leaves the latest.
                if (opaque) lastOpaque[pixel] = number;
                if (wholeOpaque) lastOpaquePrimitive[pixel] = primitive;
            });
        });

    // Second pass: which fragments a later opaque one covered.
    walk([](const FrameEvent&, int64_t) {},
         [&](const FrameEvent& event, const BatchVertex* v[3], int64_t number, int64_t primitive) {
             KindCount& kind = census.kinds[static_cast<size_t>(kindOf(event, v))];
             const Point p[3] = {{v[0]->x * across, v[0]->y * down}, {v[1]->x * across, v[1]->y * down},
                                 {v[2]->x * across, v[2]->y * down}};
             rasterise(p, width, height, [&](size_t pixel, double, double, double) {
                 // Strictly less, so a fragment does not hide itself. With opaque triangles 3 and
                 // 5 and a blended 7 on one pixel, lastOpaque is 5 and only 3 is hidden; a pixel
                 // left at -1 hides nothing.
                 kind.hidden += number < lastOpaque[pixel];
                 // Primitive numbers are compared here, so overlapping triangles of one primitive
                 // do not reject each other.
                 kind.rejected += primitive < lastOpaquePrimitive[pixel];
             });
         });
    return census;
}
