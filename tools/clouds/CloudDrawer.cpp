/*
 * Turns a cloud plan into animation text, frame by frame. For each frame drawCloud picks the
 * puffs, shifts them slightly in the rest loop, has unionOutline merge the body into one closed
 * outline, passes that through requireSimple, and appends it, then any wisp circles, as point
 * lists. The frames share one random sequence, seeded once per cloud, so the order of the random
 * calls is part of the output.
 */
#include "CloudDrawer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "platform/Random.h"

namespace clouds {

namespace {

struct Point {
    float x, y;
};

// Outline of the union of the puffs: the union is laid on a fine grid and its outer border is
// traced cell by cell (Moore neighbour tracing), then thinned and smoothed. Holes enclosed
// between puffs are ignored: the cloud is drawn filled.
std::vector<Point> unionOutline(const std::vector<Puff>& puffs) {
    constexpr float cell = 0.25f;
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    for (const Puff& p : puffs) {
        left = std::min(left, p.x - p.radius);
        right = std::max(right, p.x + p.radius);
        top = std::min(top, p.y - p.radius);
        bottom = std::max(bottom, p.y + p.radius);
    }
    // The margin leaves empty cells around the puffs. One puff at x=50 with radius 10 spans 40 to
    // 60: left becomes 38 and width is (60 - 38 + 4) / 0.25 + 1 = 105 cells.
    left -= 2.0f;
    top -= 2.0f;
    const int width = static_cast<int>((right - left + 4.0f) / cell) + 1;
    const int height = static_cast<int>((bottom - top + 4.0f) / cell) + 1;
    std::vector<uint8_t> inside(static_cast<size_t>(width * height), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float px = left + (static_cast<float>(x) + 0.5f) * cell, py = top + (static_cast<float>(y) + 0.5f) * cell;
            for (const Puff& p : puffs) {
                if ((px - p.x) * (px - p.x) + (py - p.y) * (py - p.y) <= p.radius * p.radius) {
                    inside[static_cast<size_t>(y * width + x)] = 1;
                    break;
                }
            }
        }
    }
    const auto at = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < width && y < height && inside[static_cast<size_t>(y * width + x)];
    };
    // The leftmost filled cell (topmost among equals) lies on the outer border.
    int sx = -1, sy = -1;
    // Only the connected piece holding this cell is traced, so a body puff must join that piece to
    // show in the outline.
    for (int x = 0; x < width && sx < 0; ++x)
        for (int y = 0; y < height; ++y)
            if (at(x, y)) {
                sx = x;
                sy = y;
                break;
            }
    if (sx < 0) return {};
    // Neighbours clockwise on screen (y grows downwards), starting east.
    constexpr int dx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    constexpr int dy[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    std::vector<std::pair<int, int>> border{{sx, sy}};
    int px = sx, py = sy, back = 4;  // came from the west, which is empty
    const int startBack = back;
    // Each search turns clockwise from the last empty neighbour, which keeps the walk on the outer
    // edge. At the start back is 4, so 5, 6, 7, 0 are tried in turn; if 0 is the first filled one,
    // prev is 7, that empty cell lies north of the new position, and back becomes 6.
    for (size_t guard = 0; guard < inside.size(); ++guard) {
        int found = -1;
        for (int k = 1; k <= 8; ++k) {
            const int d = (back + k) % 8;
            if (at(px + dx[d], py + dy[d])) {
                found = d;
                break;
            }
        }
        if (found < 0) break;  // a single cell
        const int prev = (found + 7) % 8;  // the empty neighbour checked just before
        const int bx = px + dx[prev], by = py + dy[prev];
        px += dx[found];
        py += dy[found];
        for (back = 0; back < 8; ++back)
            if (px + dx[back] == bx && py + dy[back] == by) break;
        // Reaching the start cell is not enough, as a spot one cell wide can be passed twice; the
        // same empty neighbour must be behind it too.
        if (px == sx && py == sy && back == startBack) break;
        border.push_back({px, py});
    }
    // Every eighth border cell (about 2 units apart), smoothed twice over three neighbours.
    std::vector<Point> out;
    for (size_t k = 0; k < border.size(); k += 8)
        out.push_back({left + (static_cast<float>(border[k].first) + 0.5f) * cell,
                       top + (static_cast<float>(border[k].second) + 0.5f) * cell});
    // The outline is closed, so neighbours wrap round the ends. Each pass reads only unsmoothed
    // points: one at 4 between two at 0 moves to 2.
    for (int pass = 0; pass < 2 && out.size() >= 3; ++pass) {
        std::vector<Point> smooth(out.size());
        for (size_t k = 0; k < out.size(); ++k) {
            const Point& a = out[(k + out.size() - 1) % out.size()];
            const Point& b = out[k];
            const Point& c = out[(k + 1) % out.size()];
            smooth[k] = {0.25f * a.x + 0.5f * b.x + 0.25f * c.x, 0.25f * a.y + 0.5f * b.y + 0.25f * c.y};
        }
        out = smooth;
    }
    return out;
}

// Each segment's ends must lie strictly on opposite sides of the other's line. Segments that
// merely touch or are collinear give a zero and do not count as crossing.
bool segmentsCross(Point a, Point b, Point c, Point d) {
    const auto side = [](Point p, Point q, Point r) { return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x); };
    const float d1 = side(c, d, a), d2 = side(c, d, b), d3 = side(a, b, c), d4 = side(a, b, d);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

void requireSimple(const std::vector<Point>& outline) {
    const size_t n = outline.size();
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 2; j < n; ++j) {
            // The first and last edges share a vertex, just like the neighbouring pairs that
            // starting j at i + 2 leaves out.
            if (i == 0 && j == n - 1) continue;
            if (segmentsCross(outline[i], outline[(i + 1) % n], outline[j], outline[(j + 1) % n]))
                throw std::runtime_error("cloud outline crosses itself near (" + std::to_string(outline[i].x) + ", " +
                                         std::to_string(outline[i].y) + ")");
        }
    }
}

std::vector<Point> circle(const Puff& p) {
    std::vector<Point> out;
    // Points sit about 3 units apart, with at least 10 of them: radius 9 gives 19, while radius 4
    // would give 8 and is raised to 10.
    const int steps = std::max(10, static_cast<int>(std::lround(6.2831853 * p.radius / 3.0)));
    for (int k = 0; k < steps; ++k) {
        const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(steps);
        out.push_back({p.x + p.radius * std::cos(a), p.y + p.radius * std::sin(a)});
    }
    return out;
}

void appendMesh(std::string& text, const std::vector<Point>& outline) {
    char line[96];
    std::snprintf(line, sizeof line, "  vertices=%zu\r\n", outline.size());
    text += line;
    for (const Point& p : outline) {
        std::snprintf(line, sizeof line, "  x=%.2f,y=%.2f\r\n", static_cast<double>(p.x), static_cast<double>(p.y));
        text += line;
    }
}

}  // namespace

std::string drawCloud(const CloudPlan& plan) {
    // Seeding on every call makes a plan's text independent of clouds drawn before it.
    crt::srand(static_cast<uint32_t>(plan.seed));
    // Maps a remainder of 0 to 2000 onto -span to +span: 500 with span 1.5 gives -0.75.
    const auto wobble = [](float span) { return (static_cast<float>(crt::rand() % 2001) / 1000.0f - 1.0f) * span; };
    std::string text;
    char line[96];
    std::snprintf(line, sizeof line, "frames=%d, restIndex=%d\r\n", plan.frameCount(), plan.restIndex());
    text += line;
    for (int f = 0; f < plan.frameCount(); ++f) {
        std::vector<Puff> body, wisps = plan.wisps;
        // With nine body puffs, frames 0 to 8 add one puff each, frame 9 shows them all at full
        // size, and the rest loop starts at 10.
        if (f < plan.openingFrames() - 1) {
            // The cloud forms puff by puff; the newest one is still swelling.
            body.assign(plan.body.begin(), plan.body.begin() + f + 1);
            body.back().radius *= 0.65f;
        } else {
            body = plan.body;
        }
        // The puffs are fresh copies of the plan in each frame, so the shifts do not add up over
        // the loop.
        if (f >= plan.restIndex()) {
            // Rest frames differ a little from each other, so the loop seems to breathe.
            for (Puff& p : body) {
                p.x += wobble(1.5f);
                p.y += wobble(1.5f);
                p.radius *= 1.0f + wobble(0.04f);
            }
            for (Puff& p : wisps) {
                p.x += wobble(2.5f);
                p.y += wobble(1.5f);
            }
        }
        const std::vector<Point> outline = unionOutline(body);
        requireSimple(outline);
        // The mesh count written here must match the appendMesh calls below; both depend on
        // wispFrom.
        std::snprintf(line, sizeof line, " meshes=%d, time=%d\r\n", plan.meshesInFrame(f), f * plan.frameMs);
        text += line;
        appendMesh(text, outline);
        if (f >= plan.wispFrom)
            for (const Puff& w : wisps) appendMesh(text, circle(w));
    }
    return text;
}

}  // namespace clouds
