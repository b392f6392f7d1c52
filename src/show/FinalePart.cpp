#include "show/FinalePart.h"

#include <string>

#include "render/Renderer.h"
#include "resources/AudioPlayer.h"
#include "resources/ImageCache.h"
#include "show/QuitCommand.h"
#include "time/Clock.h"

namespace {
const char* const music = "rulo_p.mp3";
}

void FinalePart::build() {
    growth_.addKey(1.0f, 0);
    growth_.addKey(1.0f, 2000);
    growth_.addKey(2.0f, 20000);

    for (size_t i = 0; i < frames_.size(); ++i)
        frames_[i] = ImageCache::instance().get("data/test_ants/frame" + std::to_string(i + 1) + ".png");

    ants_.clear();
    ants_.reserve(AntCount);
    for (int i = 0; i < AntCount; ++i) {
        SpriteWanderer& ant = ants_.emplace_back(Point2{50, 50}, Point2{590, 430});
        ant.setSpeed(0.5f);
        ant.setFrameRate(1.0f);
        ant.setTurnSpread(0.6f);
        ant.setWander(0.5f);
        ant.setSize(0.6f);
        ant.setManualClock(true);
        for (const Image* frame : frames_) ant.addFrame(frame);
    }
    headStartMs_ = 11000;

    // Spread the crowd out as if it had been crawling for 11 s, in 100 ms steps (7.1 ticks each), a
    // second of it per piece of the build.
    for (int32_t from = 0; from < 11000; from += 1000) {
        buildLater([this, from] {
            for (int32_t t = from; t < from + 1000 && t < 11000; t += 100) {
                const float ticks = static_cast<float>(t == 0 ? 0 : 100) * 0.001f * 71.0f;
                for (SpriteWanderer& ant : ants_) {
                    ant.setManualTime(static_cast<float>(t), ticks);
                    ant.step(nullptr);
                }
            }
        });
    }

    bindKey(new QuitCommand, 1);
}

void FinalePart::onActivate() {
    renderer_->setTexturing(true);  // left on for the rest of the show
    renderer_->setSmooth(true);
    growth_.execute(0);
}

void FinalePart::draw() {
    const int32_t now = Clock::instance().elapsedMs();
    const float g = growth_.currentValue();
    if (now >= WhiteFromMs) {
        const float c = now < BlackFromMs ? 1.0f : 0.0f;
        renderer_->clear(c, c, c);
        return;
    }
    renderer_->clear(1.0f, 1.0f, 1.0f);
    const float ticks = static_cast<float>(Clock::instance().deltaTicks());
    const float antTime = static_cast<float>(now + headStartMs_);
    for (SpriteWanderer& ant : ants_) {
        ant.setSize(g * 0.6f);
        ant.setManualTime(antTime, ticks);
        ant.update();
    }
    // Every ant is black, and black blended with (SRC_ALPHA, ONE_MINUS_SRC_ALPHA) only multiplies
    // what lies below by (1 - alpha): the product is the same in any order of the ants (to within
    // the rounding of each 8-bit step: one or two levels where ants overlap). So the crowd is laid
    // down one walk picture at a time, and the renderer draws each picture's ants in one batch.
    for (const Image* frame : frames_)
        for (SpriteWanderer& ant : ants_)
            if (ant.currentFrame() == frame) ant.draw(renderer_);
}

void FinalePart::stopMusic() {
    // Only a playing stream is paused: pausing one that is already paused is a failure.
    AudioPlayer& audio = AudioPlayer::instance();
    if (audio.isPlaying(music)) audio.stop(music);
}
