/*
 * Paints an ant by testing sample points against a set of simple shapes, and saves pictures as
 * PNG. The shapes live in a unit square and are posed once per picture from the frame's phase;
 * each pixel then counts how many of its samples fall inside, and that share becomes its alpha.
 * Writing is a separate step that needs only the finished pixel buffer.
 */
#include "AntPainter.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace sprites {

namespace {

struct Vec {
    float x, y;
};

// Dividing by the radii turns the test into one against a unit circle, so neither radius may be
// zero.
struct Ellipse {
    Vec centre, radius;
    bool contains(Vec p) const {
        const float dx = (p.x - centre.x) / radius.x, dy = (p.y - centre.y) / radius.y;
        return dx * dx + dy * dy <= 1.0f;
    }
};

// A line with round ends: a point is inside when it lies within halfWidth of the segment. The
// round ends let limb parts that share an end point join without a notch.
struct Stroke {
    Vec a, b;
    float halfWidth;
    bool contains(Vec p) const {
        const float vx = b.x - a.x, vy = b.y - a.y;
        const float len2 = vx * vx + vy * vy;
        // t is the position along the segment of the point nearest to p, clamped to the ends
        // below. A segment of no length takes t = 0 and becomes a dot instead of dividing by zero.
        float t = len2 > 0 ? ((p.x - a.x) * vx + (p.y - a.y) * vy) / len2 : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        const float dx = p.x - (a.x + t * vx), dy = p.y - (a.y + t * vy);
        return dx * dx + dy * dy <= halfWidth * halfWidth;
    }
};

// The ant in unit coordinates (0..1 across and down, head up), posed for one moment of its gait.
struct Ant {
    std::vector<Ellipse> body;
    std::vector<Stroke> limbs;

    Ant(float phase, float legWidth) {
        body = {
            {{0.5f, 0.20f}, {0.105f, 0.095f}},  // head
            {{0.5f, 0.38f}, {0.065f, 0.105f}},  // thorax
            {{0.5f, 0.505f}, {0.035f, 0.035f}}, // waist
            {{0.5f, 0.71f}, {0.14f, 0.195f}},   // abdomen
        };
        const float w = legWidth * 0.5f;
        // Antennae and mandibles.
        for (float side : {-1.0f, 1.0f}) {
            // Twice the phase still completes whole waves per cycle, so the loop closes; adding
            // side puts the two antennae out of step.
            const float wave = 0.015f * std::sin(phase * 2.0f + side);
            limbs.push_back({{0.5f + side * 0.05f, 0.13f}, {0.5f + side * 0.12f, 0.07f + wave}, w * 0.8f});
            limbs.push_back({{0.5f + side * 0.12f, 0.07f + wave}, {0.5f + side * 0.22f, 0.035f + wave}, w * 0.7f});
            limbs.push_back({{0.5f + side * 0.035f, 0.11f}, {0.5f + side * 0.012f, 0.085f}, w});
        }
        // Six legs in two alternating tripods; each swings forward and back along the body.
        const float hips[3] = {0.325f, 0.38f, 0.435f};
        const float reach[3] = {-0.17f, 0.0f, 0.19f};  // where the foot rests, relative to the hip
        for (int pair = 0; pair < 3; ++pair) {
            for (float side : {-1.0f, 1.0f}) {
                // True for the left front, right middle and left rear legs; the other three swing
                // half a cycle apart.
                const bool firstTripod = (pair % 2 == 0) == (side < 0);
                const float swing = 0.075f * std::sin(phase + (firstTripod ? 0.0f : 3.14159265f));
                const Vec hip{0.5f + side * 0.045f, hips[pair]};
                // The knee takes only part of the foot's offset, so the leg bends. For the front
                // pair the foot rests at 0.325 - 0.17 = 0.155 and swings by up to 0.075 either
                // way.
                const Vec knee{0.5f + side * 0.20f, hips[pair] + reach[pair] * 0.45f + swing * 0.5f};
                const Vec foot{0.5f + side * 0.33f, hips[pair] + reach[pair] + swing};
                limbs.push_back({hip, knee, w});
                limbs.push_back({knee, foot, w * 0.85f});
            }
        }
    }

    bool contains(Vec p) const {
        for (const auto& e : body)
            if (e.contains(p)) return true;
        for (const auto& s : limbs)
            if (s.contains(p)) return true;
        return false;
    }
};

}  // namespace

// size must be above 2, or the scale below becomes zero or negative. frame stops short of
// frameCount because that phase, a full turn, would repeat frame 0.
Picture paintAnt(int size, int frame, int frameCount, float legThickness) {
    constexpr int grid = 8;  // 64 samples per pixel
    const float phase = 6.28318531f * static_cast<float>(frame) / static_cast<float>(frameCount);
    // Scale the drawing so a one-pixel border stays empty whatever the size.
    const float inner = static_cast<float>(size - 2) / static_cast<float>(size);
    const Ant ant(phase, legThickness);
    Picture pic;
    pic.width = pic.height = size;
    pic.rgba.assign(static_cast<size_t>(size * size * 4), 255);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int hits = 0;
            for (int sy = 0; sy < grid; ++sy) {
                for (int sx = 0; sx < grid; ++sx) {
                    const float u = (static_cast<float>(x) + (sx + 0.5f) / grid) / static_cast<float>(size);
                    const float v = (static_cast<float>(y) + (sy + 0.5f) / grid) / static_cast<float>(size);
                    // Dividing by inner shrinks the drawing about its centre. At size 16 inner is
                    // 0.875, so the inner edge of the border, u = 0.0625, maps to 0.
                    const Vec p{(u - 0.5f) / inner + 0.5f, (v - 0.5f) / inner + 0.5f};
                    if (ant.contains(p)) ++hits;
                }
            }
            // Only alpha is written; colour stays white even where transparent. Adding half the
            // divisor rounds to nearest: 32 hits give (8160 + 32) / 64 = 128, and 64 give 255.
            pic.rgba[static_cast<size_t>((y * size + x) * 4 + 3)] =
                static_cast<uint8_t>((hits * 255 + grid * grid / 2) / (grid * grid));
        }
    }
    return pic;
}

void writePng(const std::string& path, const Picture& picture) {
    const auto fail = [&](const std::string& what) { throw std::runtime_error("'" + path + "': " + what); };
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) fail("cannot open for writing");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        fail("cannot start the PNG encoder");
    }
    // libpng reports errors by jumping back here with a nonzero value. A jump skips destructors,
    // so create no objects that need one between this point and the end of the PNG calls.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fail("PNG encoding failed");
    }
    png_init_io(png, file.get());
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y)
        png_write_row(png, picture.rgba.data() + static_cast<size_t>(y * picture.width * 4));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The closing deleter ignores its result, so flush first to catch errors in data still
    // buffered.
    if (std::fflush(file.get()) != 0) fail("write error");
}

}  // namespace sprites
