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

// Outline of the union of the puffs: the points of each circle that no other circle covers,
// ordered by angle about the cloud's middle (the puffs are laid out so that every ray from
// there leaves the cloud once; a crossing outline is reported rather than written).
std::vector<Point> unionOutline(const std::vector<Puff>& puffs) {
    float cx = 0, cy = 0, weight = 0;
    for (const Puff& p : puffs) {
        const float w = p.radius * p.radius;
        cx += p.x * w;
        cy += p.y * w;
        weight += w;
    }
    cx /= weight;
    cy /= weight;
    struct Sample {
        float angle;
        Point p;
    };
    std::vector<Sample> samples;
    for (size_t i = 0; i < puffs.size(); ++i) {
        const Puff& c = puffs[i];
        const int steps = std::max(12, static_cast<int>(std::lround(6.2831853 * c.radius / 4.0)));
        for (int k = 0; k < steps; ++k) {
            const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(steps);
            const Point p{c.x + c.radius * std::cos(a), c.y + c.radius * std::sin(a)};
            bool covered = false;
            for (size_t j = 0; j < puffs.size() && !covered; ++j) {
                if (j == i) continue;
                const float dx = p.x - puffs[j].x, dy = p.y - puffs[j].y;
                covered = dx * dx + dy * dy < (puffs[j].radius - 0.3f) * (puffs[j].radius - 0.3f);
            }
            if (!covered) samples.push_back({std::atan2(p.y - cy, p.x - cx), p});
        }
    }
    std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.angle < b.angle; });
    std::vector<Point> out;
    for (const Sample& s : samples) out.push_back(s.p);
    return out;
}

bool segmentsCross(Point a, Point b, Point c, Point d) {
    const auto side = [](Point p, Point q, Point r) { return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x); };
    const float d1 = side(c, d, a), d2 = side(c, d, b), d3 = side(a, b, c), d4 = side(a, b, d);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

void requireSimple(const std::vector<Point>& outline) {
    const size_t n = outline.size();
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue;
            if (segmentsCross(outline[i], outline[(i + 1) % n], outline[j], outline[(j + 1) % n]))
                throw std::runtime_error("cloud outline crosses itself near (" + std::to_string(outline[i].x) + ", " +
                                         std::to_string(outline[i].y) + ")");
        }
    }
}

std::vector<Point> circle(const Puff& p) {
    std::vector<Point> out;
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
    crt::srand(static_cast<uint32_t>(plan.seed));
    const auto wobble = [](float span) { return (static_cast<float>(crt::rand() % 2001) / 1000.0f - 1.0f) * span; };
    std::string text;
    char line[96];
    std::snprintf(line, sizeof line, "frames=%d, restIndex=%d\r\n", plan.frameCount(), plan.restIndex());
    text += line;
    for (int f = 0; f < plan.frameCount(); ++f) {
        std::vector<Puff> body, wisps = plan.wisps;
        if (f < plan.openingFrames() - 1) {
            // The cloud forms puff by puff; the newest one is still swelling.
            body.assign(plan.body.begin(), plan.body.begin() + f + 1);
            body.back().radius *= 0.65f;
        } else {
            body = plan.body;
        }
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
        std::snprintf(line, sizeof line, " meshes=%d, time=%d\r\n", plan.meshesInFrame(f), f * plan.frameMs);
        text += line;
        appendMesh(text, outline);
        if (f >= plan.wispFrom)
            for (const Puff& w : wisps) appendMesh(text, circle(w));
    }
    return text;
}

}  // namespace clouds
