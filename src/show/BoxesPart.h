// The third show part (38888 ms): six jittering yellow boxes on white pulse with the music, all go
// out at 23584 ms while a pale blue box flares, then the main box returns alone as a fading bar.
#pragma once
#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "parts/Part.h"
#include "render/FadingBox.h"
#include "show/JitterBox.h"
#include "time/Track.h"

class Renderer;

class BoxesPart : public Part {
public:
    explicit BoxesPart(Renderer* renderer);

    void build() override;
    void onActivate() override;
    void draw() override;

    // For inspection: the boxes in drawing order (the main box last) and the two fading boxes.
    size_t boxCount() const { return boxes_.size(); }
    JitterBox& box(size_t index) { return *boxes_.at(index); }
    FadingBox& blueBox() { return *blueBox_; }
    FadingBox& greenBox() { return *greenBox_; }

private:
    // The tracks that drive the boxes' aspect, opacity and randomness.
    enum TrackIndex { MainAspect, MainAlpha, MainRandom, F5Random, F4Random, F3Random, F3Alpha, F1Alpha, F2Alpha };

    Renderer* renderer_;
    std::unique_ptr<Track> blueOpacity_;
    std::unique_ptr<FadingBox> blueBox_;
    std::unique_ptr<Track> greenOpacity_;
    std::unique_ptr<FadingBox> greenBox_;
    std::vector<std::unique_ptr<JitterBox>> boxes_;
    std::array<std::unique_ptr<Track>, 9> tracks_;
};
