// Keeps the show in step with the music a listener hears while it plays: the music starts ahead by
// the output's latency, the show's clock is slewed toward the heard position, a late stream is moved
// on, and pictures left behind by music that leapt ahead are moved on.
#pragma once
#include <cstdint>
#include <optional>

#include "platform/TickSource.h"

// What the follower needs of the sound output; the audio player in the show, a double in tests.
class MusicOutput {
public:
    virtual ~MusicOutput() = default;
    // The soundtrack's file time in ms that the listener hears now; nothing while it is not playing.
    virtual std::optional<double> heardMs() = 0;
    // Moves the stream forward by `ms` of file time.
    virtual void skipAheadMs(double ms) = 0;
};

class MusicFollower {
public:
    // The clock's rate follows the smoothed difference in proportion, 0.5 % for every 20 ms (at 0.5 %
    // a frame in 3.3 s at 60 frames a second, which no one sees): a difference decays with a time
    // constant of 1 / SlewPerMs = 4 s and never overshoots, and the drift of an output clock (tens to
    // hundreds of parts per million) and a server's shifting buffer (tens of ms over minutes) are
    // followed within a few ms.
    static constexpr double SlewPerMs = 0.005 / 20.0;
    // The most the clock is sped up or slowed down: 2 %, reached at 80 ms. A device that comes in fits
    // in its first seconds can leave the music steadily late by tens of ms, under the catch-up below;
    // at 0.5 % (5 ms a second) that would still be heard late many seconds on. A pace 2 % off for a
    // few seconds is still not seen.
    static constexpr double MaxSlew = 0.02;
    // How far behind the heard music may fall before the stream is moved forward. Viewers notice
    // sound that trails the pictures by about 125 ms (and sound that leads them by about 45 ms);
    // the heard position as measured wanders by up to a device block (4096 frames, 93 ms) between two
    // takes of a late device thread, and by a few ms otherwise. 100 ms stays clear of that and under
    // what is noticed; the clock slew takes care of anything smaller.
    static constexpr double CatchUpMs = 100.0;
    // How far ahead of the pictures the heard music may run before the show's clock jumps to it, as
    // a video player drops frames: sound that leads is noticed from about 45 ms, and the slew would
    // take seconds to take up more. An output's clock can leap ahead that far (a browser's audio
    // thread held up for most of a second, then filling its device's buffer at once: 300 to 500 ms).
    static constexpr double AheadMs = 45.0;
    // The difference is smoothed over about this long before it steers anything: a single late or
    // early take of the device moves neither the slew nor the stream.
    static constexpr double SmoothMs = 250.0;

    // `clock` is the show's tick source, which the follower slews; `output` is the music.
    MusicFollower(MusicOutput& output, platform::SlewedTickSource& clock);

    // Once per frame, after the schedule: `fileMs` is where the current part's time 0 lies in the
    // soundtrack (nothing in a part without music) and `partStart` the tick where its time began.
    void update(std::optional<int32_t> fileMs, uint32_t partStart);
    // Starts over as when the music starts at a part switch (after a seek or a pause): the clock
    // goes at its own pace, and the next update measures afresh and moves a late stream ahead.
    void restart();

    // How far the clock has been slewed from real time so far, in ms.
    double slewedMs() { return clock_.slewedMs(); }
    // Times the music or the pictures were moved forward, and by how much in all.
    int32_t corrections() const { return corrections_; }
    double correctedMs() const { return correctedMs_; }
    // The file time moved ahead when the music started (the output's latency then), in ms.
    double startedAheadMs() const { return startedAheadMs_; }

private:
    // The show's clock moved on by `ms` at once, counted as a correction.
    void jumpPictures(double ms);

    MusicOutput& output_;
    platform::SlewedTickSource& clock_;
    bool playing_ = false;
    double smoothed_ = 0;
    uint32_t lastTick_ = 0;
    int32_t corrections_ = 0;
    double correctedMs_ = 0;
    double startedAheadMs_ = 0;
};
