// The fourth part (119460 ms): on white, walls of tiles light on the drum hits, flicker bars from
// 55 s, zooming away from 61 s, and ants crawling in from 80 s. Seeded so every run looks the same.
#pragma once
#include <memory>
#include <vector>

#include "parts/Part.h"
#include "render/FlickerBars.h"
#include "render/TilePanel.h"
#include "show/SpriteWanderer.h"
#include "time/Track.h"

class Renderer;

class TilesPart : public Part {
public:
    explicit TilesPart(Renderer* renderer) : renderer_(renderer) {}

    void build() override;
    void onActivate() override;
    void draw() override;

    // For tests and tools: the walls A..F as 0..5, the painters, the bars and the ants.
    TilePanel& wall(int index) { return *walls_[index]; }
    TilePainter& bluePainter() { return *bluePainter_; }
    FlickerBars& bars() { return *bars_; }
    const std::vector<SpriteWanderer>& firstAnts() const { return firstAnts_; }
    const std::vector<SpriteWanderer>& moreAnts() const { return moreAnts_; }

private:
    void buildAnts();

    Renderer* renderer_;
    std::unique_ptr<TilePanel> walls_[6];
    Track shakeTrack_{0.0f};
    Track lifeTrack_{5000.0f};
    Track zoomTrack_{1.0f};
    std::unique_ptr<FlickerBars> bars_;
    std::vector<SpriteWanderer> firstAnts_;
    std::vector<SpriteWanderer> moreAnts_;

    std::unique_ptr<TilePainter> yellowPainter_;
    std::unique_ptr<TilePainter> bluePainter_;
    std::unique_ptr<TilePainter> greenPainter_;
    std::unique_ptr<Track> slideTracks_[5];
};
