// The last part (12000 ms): 6000 ants, pre-run 11 s at build, crawl and grow on white; at 7290 ms
// the screen goes plain white, at 9473 ms black. Leaving or releasing the part stops the music.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "parts/Part.h"
#include "show/SpriteWanderer.h"
#include "time/Track.h"

class Image;
class Renderer;

class FinalePart : public Part {
public:
    static constexpr int AntCount = 6000;
    static constexpr int32_t WhiteFromMs = 7290;
    static constexpr int32_t BlackFromMs = 9473;

    explicit FinalePart(Renderer* renderer) : renderer_(renderer) {}

    void build() override;
    void release() override { stopMusic(); }
    void onActivate() override;
    void draw() override;
    void onDeactivate() override { stopMusic(); }

    const std::vector<SpriteWanderer>& ants() const { return ants_; }
    int32_t headStartMs() const { return headStartMs_; }

private:
    void stopMusic();

    Renderer* renderer_;
    std::vector<SpriteWanderer> ants_;
    // The pictures of an ant's walk, shared by the whole crowd.
    std::array<const Image*, 5> frames_{};
    int32_t headStartMs_ = 0;
    Track growth_{1.0f};
};
