/*
 * Cuts a rectangle into a tree of smaller ones, makes tiles of its leaves and animates those that
 * are lit. The panel's commands pick a random tile and start or stop it; draw then passes each lit
 * tile through update, which works out its corners, and on to the painter. Tiles point at tree
 * nodes owned by the panel, so the tree must not be cut again once they exist. Cuts, picks, slide
 * directions and trembling all draw on the shared random generator, so the order of calls shapes
 * the result.
 */
#include "render/TilePanel.h"

#include <algorithm>

#include "platform/Random.h"
#include "render/DrawHelpers.h"
#include "render/Renderer.h"
#include "time/Clock.h"
#include "time/EasedPath.h"
#include "time/Track.h"

namespace {

int32_t now() { return Clock::instance().elapsedMs(); }

// Every sliding tile shares one linear curve, made when the first tile slides.
Curve& linearCurve() {
    // Made once and kept, since every path built in Tile::start is given this same curve.
    static Curve* curve = createLinearCurve();
    return *curve;
}

}  // namespace

// From 0 to 100 this gives 50, 25 or 75, each for one value of k. Integer division rounds the
// steps down: a span of 10 gives 5, 3 or 7.
int pickCut(int lo, int hi) {
    const int k = crt::rand() % 3;
    crt::rand();  // drawn and unused: the sequence of later draws depends on it
    const int span = hi - lo;
    switch (k) {
        case 0: return lo + span / 2;
        case 1: return lo + span / 2 - span / 4;
        default: return lo + span / 2 + span / 4;
    }
}

// Each call from the root deepens the tree by one level, since only nodes without children are
// cut. The orientation flips on the way down, so the levels alternate. The leaf mark goes even
// when cut declines, which is what keeps a node that is too thin from becoming a tile.
void SplitRect::split(int orientation) {
    isLeaf = false;
    if (children.empty()) {
        cut(orientation);
        return;
    }
    for (auto& child : children) child->split(orientation == 0 ? 1 : 0);
}

void SplitRect::cut(int orientation) {
    // Returns before pickCut, so a declined cut draws no random numbers. Children are made with
    // allowThin false, so the exemption reaches no further than the node it was given to.
    if (!allowThin && (x1 - x0 < 1.0f || y1 - y0 < 1.0f)) return;
    if (orientation == 1) {
        const float at = static_cast<float>(pickCut(static_cast<int>(y0), static_cast<int>(y1)));
        // A node from 0 to 100 cut at 50 gives children from 1 to 49 and from 51 to 99.
        children.push_back(std::make_unique<SplitRect>(x0 + 1, y0 + 1, x1 - 1, at - 1, false));
        children.push_back(std::make_unique<SplitRect>(x0 + 1, at + 1, x1 - 1, y1 - 1, false));
    } else {
        const float at = static_cast<float>(pickCut(static_cast<int>(x0), static_cast<int>(x1)));
        children.push_back(std::make_unique<SplitRect>(x0 + 1, y0 + 1, at - 1, y1 - 1, false));
        children.push_back(std::make_unique<SplitRect>(at + 1, y0 + 1, x1 - 1, y1 - 1, false));
    }
}

Tile::Tile(const SplitRect* node) : node_(node) {}
// Defined here because the unique_ptr members need the full EasedPath type, which the header only
// declares.
Tile::~Tile() = default;
Tile::Tile(Tile&&) noexcept = default;
Tile& Tile::operator=(Tile&&) noexcept = default;

// Corner A is the top left and B the bottom right. A sliding tile starts with one of them moved
// onto the opposite edge, so it has no width or no height, and two paths carry the corners to
// their places. For a node from x 10 to 50, case 0 starts A at 50 and moves it left to 10.
void Tile::start(int32_t durationMs, float slideMs) {
    const int32_t t = now();
    startMs_ = t;
    endMs_ = t + durationMs;
    sliding_ = slideMs > 0.0f;
    const SplitRect& n = *node_;
    fromA_ = {n.x0, n.y0};
    fromB_ = {n.x1, n.y1};
    if (sliding_) {
        switch (crt::rand() % 4) {
            case 0: fromA_.x = n.x1; break;  // opens from the right edge
            case 1: fromB_.y = n.y0; break;  // from the top edge
            case 2: fromB_.x = n.x0; break;  // from the left edge
            default: fromA_.y = n.y1; break;  // from the bottom edge
        }
        const int32_t slideEnd = static_cast<int32_t>(slideMs);
        slideA_ = std::make_unique<EasedPath>();
        slideA_->addPoint(fromA_, 0, &linearCurve());
        slideA_->addPoint({n.x0, n.y0}, slideEnd, &linearCurve());
        slideA_->build();
        slideA_->startTracks();
        slideB_ = std::make_unique<EasedPath>();
        slideB_->addPoint(fromB_, 0, &linearCurve());
        slideB_->addPoint({n.x1, n.y1}, slideEnd, &linearCurve());
        slideB_->build();
        slideB_->startTracks();
    }
    active_ = true;
}

void Tile::update() {
    const int32_t t = now();
    if (sliding_) {
        current_[0] = slideA_->currentX();
        current_[1] = slideA_->currentY();
        current_[2] = slideB_->currentX();
        current_[3] = slideB_->currentY();
    } else {
        current_[0] = node_->x0;
        current_[1] = node_->y0;
        current_[2] = node_->x1;
        current_[3] = node_->y1;
    }
    // The corners are worked out afresh above on each update, so the tremble lives on in offset_
    // alone.
    for (int i = 0; i < 4; ++i) current_[i] += offset_[i];
    if (nextShakeMs_ < t) shakeStep();
    if (!isActiveAt(t)) active_ = false;
}

// At strength 0.5 the offsets step about once in 26 calls, at 1 once in 2, and they return to rest
// once in 10. A strength of 1.5 still steps once in 2 but rests only once in 20. At zero the
// offsets stay as they are and no random number is drawn.
void Tile::shakeStep() {
    float s = shake_;
    if (s <= 0.0f) return;
    int extra = 0;
    int odds = 50;
    if (s > 1.0f) {
        // Beyond full strength the tile moves no more often, but falls back to rest less often.
        extra = static_cast<int>((s - 1.0f) * 20.0f);
        odds = 50 - extra;
        s = 1.0f;
        // TilePanel::draw sets the strength again before each update, so this does not wear down
        // the panel's value.
        shake_ = 1.0f;
    }
    if (crt::rand() % static_cast<int>((odds - 2) * (1.0f - s) + 2.0f) == 0)
        for (float& o : offset_) o += static_cast<float>(crt::rand() % 3 - 1);
    if (crt::rand() % (extra + 10) == 0)
        for (float& o : offset_) o = 0.0f;
    nextShakeMs_ = now() + 1;
}

void Tile::addObstacle(const Rect& obstacle) {
    obstacles_.push_back(obstacle);
    const Rect own({node_->x0, node_->y0}, {node_->x1, node_->y1});
    // Tested both ways, since a tile larger than the obstacle has no corner inside it. Touching
    // edges do not block.
    if (own.hasCornerIn(obstacle) || obstacle.hasCornerIn(own)) blocked_ = true;
}

void TilePainter::paint(const Tile& tile) {
    const int32_t t = now();
    float alpha = 0.95f;
    if (useFade_) {
        const int32_t span = tile.endMs() - tile.startMs();
        // The span test also guards the division below. A tile lit at 1000 for 5000 ms has alpha
        // 0.8 at 2000.
        if (!tile.isActiveAt(t) || span <= 0)
            alpha = 0.0f;
        else
            alpha = std::clamp(1.0f - static_cast<float>(t - tile.startMs()) / static_cast<float>(span), 0.0f, 1.0f);
    }
    const float* c = tile.current();
    // In order around the edge, as both the polygon and the closing line from the last corner to
    // the first need.
    Point2 corners[4] = {{c[0], c[1]}, {c[0], c[3]}, {c[2], c[3]}, {c[2], c[1]}};
    for (Point2& corner : corners) zoomAboutCentre(corner, zoom_);

    Renderer& r = *renderer_;
    r.setSmooth(false);
    r.setLineWidth(2.0f);
    r.begin(PrimitivePolygon);
    r.colour(colour_.r, colour_.g, colour_.b, alpha);
    for (const Point2& corner : corners) r.vertex(corner.x, corner.y, 1.0f);
    r.end();

    r.setSmooth(true);
    r.begin(PrimitiveLines);
    r.colour(colour_.r, colour_.g, colour_.b, alpha);
    for (int i = 0; i < 4; ++i) {
        const Point2& a = corners[i];
        const Point2& b = corners[(i + 1) % 4];
        r.vertex(a.x, a.y, 1.0f);
        r.vertex(b.x, b.y, 1.0f);
    }
    r.end();
}

TilePanel::TilePanel(TilePainter& painter, Point2 corner0, Point2 corner1, int cuts, Track& slideTrack,
                     bool allowThin)
    : root_(std::make_unique<SplitRect>(corner0.x, corner0.y, corner1.x, corner1.y, allowThin)),
      painter_(&painter),
      startCommand_(std::make_unique<BoundCall<TilePanel>>(this, &TilePanel::startOne)),
      stopCommand_(std::make_unique<BoundCall<TilePanel>>(this, &TilePanel::stopOne)),
      mixedCommand_(std::make_unique<BoundCall<TilePanel>>(this, &TilePanel::mixedOne)),
      slideTrack_(&slideTrack) {
    // Each pass can double the leaves, so three cuts give at most eight tiles.
    for (int i = 0; i < cuts; ++i) root_->split(1);

    // Each node lists its two children, then visits them in turn; the root itself is never a tile.
    std::vector<const SplitRect*> nodes;
    auto collect = [&nodes](const SplitRect& node, auto& self) -> void {
        // This order fixes the tiles' indices, and so which tile a given random draw picks.
        for (const auto& child : node.children) nodes.push_back(child.get());
        for (const auto& child : node.children) self(*child, self);
    };
    collect(*root_, collect);
    for (const SplitRect* node : nodes)
        if (node->isLeaf) tiles_.emplace_back(node);

    // Resets the zoom of a painter that the caller owns, so another zoom must be set after the
    // panel is made.
    painter.setZoom(1.0f);
}

Tile* TilePanel::pickTile(bool wantActive) {
    // An empty panel has nothing to pick (and nothing to divide the draw by).
    if (tiles_.empty()) return nullptr;
    const int32_t t = now();
    const int count = static_cast<int>(tiles_.size());
    Tile* tile = nullptr;
    for (int attempt = 0; attempt < 22; ++attempt) {
        tile = &tiles_[crt::rand() % count];
        if (tile->isActiveAt(t) == wantActive && !tile->blocked()) break;
    }
    // After 22 misses this is the last try: startOne may then light a lit tile afresh, while
    // stopOne on a dark one changes nothing visible.
    return tile->blocked() ? nullptr : tile;
}

void TilePanel::startOne() {
    if (Tile* tile = pickTile(false)) tile->start(activeMs_, slideTrack_->currentValue());
}

void TilePanel::stopOne() {
    if (Tile* tile = pickTile(true)) tile->stopNow();
}

void TilePanel::mixedOne() {
    if (crt::rand() % 20 > 17)
        stopOne();
    else
        startOne();
}

void TilePanel::addObstacle(Point2 corner0, Point2 corner1) {
    const Rect obstacle(corner0, corner1);
    // Blocking is checked only when picking, so a tile already lit runs to its end and stopOne can
    // no longer choose it.
    for (Tile& tile : tiles_) tile.addObstacle(obstacle);
}

void TilePanel::draw() {
    if (!trackStarted_) {
        slideTrack_->execute(0);
        trackStarted_ = true;
    }
    const int32_t t = now();
    for (Tile& tile : tiles_) {
        if (!tile.isActiveAt(t)) continue;
        tile.setShake(shake_);
        tile.update();
        painter_->paint(tile);
    }
}
