// A screen rectangle cut again and again into tiles with 2-unit gaps; commands light random tiles,
// which slide open, tremble and vanish. Tiles overlapping an obstacle never light. Draw never allocates.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "base/Geometry.h"
#include "time/Command.h"

class EasedPath;
class Renderer;
class Track;

struct Rect {
    float x0, y0, x1, y1;

    Rect(Point2 corner0, Point2 corner1) : x0(corner0.x), y0(corner0.y), x1(corner1.x), y1(corner1.y) {}
    // Strictly inside: a point on an edge is not contained.
    bool contains(Point2 point) const { return x0 < point.x && point.x < x1 && y0 < point.y && point.y < y1; }
    // Whether `other` contains any of this rectangle's four corners.
    bool hasCornerIn(const Rect& other) const {
        return other.contains({x0, y0}) || other.contains({x0, y1}) || other.contains({x1, y1}) ||
               other.contains({x1, y0});
    }
};

// A cut position between lo and hi: the middle, or a quarter of the span before or after it.
// Draws two random numbers (the second unused).
int pickCut(int lo, int hi);

// A node of the cutting tree. Orientation 1 cuts horizontally, 0 vertically.
class SplitRect {
public:
    SplitRect(float x0, float y0, float x1, float y1, bool allowThin)
        : x0(x0), y0(y0), x1(x1), y1(y1), allowThin(allowThin) {}

    // Marks the node as cut; a node with children passes the other orientation down to each.
    void split(int orientation);
    // Makes two children inset by 1 from this node's edges with a 2-unit gap at the cut. A node under
    // 1 unit wide or high (unless allowThin) stays without children and so yields no tile.
    void cut(int orientation);

    float x0, y0, x1, y1;
    std::vector<std::unique_ptr<SplitRect>> children;
    bool isLeaf = true;
    bool allowThin = false;
};

class Tile {
public:
    explicit Tile(const SplitRect* node);
    ~Tile();
    Tile(Tile&&) noexcept;
    Tile& operator=(Tile&&) noexcept;

    // Lights the tile now for `durationMs`; with a positive slide time it opens from a random edge.
    void start(int32_t durationMs, float slideMs);
    bool isActiveAt(int32_t now) const { return active_ && now < endMs_; }
    // Moves the corners for this frame (slide, then tremble offsets) and trembles when due.
    void update();
    void shakeStep();
    // Makes the tile go dark at its next update.
    void stopNow() { endMs_ = 0; }

    void setShake(float value) { shake_ = value; }
    float shake() const { return shake_; }
    bool blocked() const { return blocked_; }
    // Adds the obstacle; the tile is blocked for good when a corner of either lies inside the other.
    void addObstacle(const Rect& obstacle);

    const SplitRect& node() const { return *node_; }
    int32_t startMs() const { return startMs_; }
    int32_t endMs() const { return endMs_; }
    bool sliding() const { return sliding_; }
    const float* current() const { return current_; }
    const float* offset() const { return offset_; }
    Point2 fromA() const { return fromA_; }
    Point2 fromB() const { return fromB_; }

private:
    const SplitRect* node_;
    int32_t startMs_ = 0;
    int32_t endMs_ = 0;
    bool active_ = false;
    bool blocked_ = false;
    std::unique_ptr<EasedPath> slideA_;
    std::unique_ptr<EasedPath> slideB_;
    Point2 fromA_;
    Point2 fromB_;
    int32_t nextShakeMs_ = 0;
    float shake_ = 0.0f;
    bool sliding_ = false;
    float current_[4] = {0, 0, 0, 0};
    float offset_[4] = {0, 0, 0, 0};
    std::vector<Rect> obstacles_;
};

// Fills a tile and outlines it in one colour (its alpha unused), optionally fading over its life.
class TilePainter {
public:
    TilePainter(Renderer* renderer, const Colour& colour) : renderer_(renderer), colour_(colour) {}

    void setUseFade(bool on) { useFade_ = on; }
    void setZoom(float factor) { zoom_ = factor; }
    float zoom() const { return zoom_; }
    // Leaves smoothing on and the line width at 2.
    void paint(const Tile& tile);

private:
    Renderer* renderer_;
    Colour colour_;
    float zoom_ = 1.0f;
    bool useFade_ = false;
};

class TilePanel {
public:
    // Cuts the rectangle `cuts` times (the first cut horizontal) and makes one tile per leaf. The
    // painter and slide track are not owned; the track's value is the slide time of a tile lit.
    TilePanel(TilePainter& painter, Point2 corner0, Point2 corner1, int cuts, Track& slideTrack, bool allowThin);
    // The commands point back at the panel, so it stays where it was made.
    TilePanel(const TilePanel&) = delete;
    TilePanel& operator=(const TilePanel&) = delete;

    // Owned by the panel; hand the timeline forwarders, not these.
    Command& startCommand() { return *startCommand_; }
    Command& stopCommand() { return *stopCommand_; }
    // One time in ten stops a tile, otherwise starts one.
    Command& mixedCommand() { return *mixedCommand_; }

    void startOne();
    void stopOne();
    void mixedOne();
    // Up to 22 random tries for an unblocked tile in the wanted state; the last try is returned
    // unless blocked (so it may be in the wrong state). None for a panel without tiles.
    Tile* pickTile(bool wantActive);

    void addObstacle(Point2 corner0, Point2 corner1);
    void setShake(float value) { shake_ = value; }
    void setActiveMs(int32_t ms) { activeMs_ = ms; }
    int32_t activeMs() const { return activeMs_; }
    void draw();

    const SplitRect& root() const { return *root_; }
    std::vector<Tile>& tiles() { return tiles_; }

private:
    std::unique_ptr<SplitRect> root_;
    std::vector<Tile> tiles_;
    TilePainter* painter_;
    std::unique_ptr<Command> startCommand_;
    std::unique_ptr<Command> stopCommand_;
    std::unique_ptr<Command> mixedCommand_;
    int32_t activeMs_ = 5000;
    float shake_ = 0.0f;
    Track* slideTrack_;
    bool trackStarted_ = false;
};
