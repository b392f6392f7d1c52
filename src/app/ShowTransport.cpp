#include "app/ShowTransport.h"

#include <utility>

#include "app/FrameLoop.h"
#include "app/MusicFollower.h"
#include "app/SyncReport.h"
#include "parts/PartManager.h"
#include "platform/Exception.h"
#include "platform/Random.h"
#include "platform/SoundStream.h"
#include "render/GatedRenderer.h"
#include "resources/AudioPlayer.h"
#include "show/ShowParts.h"
#include "show/Walker.h"
#include "time/Clock.h"

ShowTransport::ShowTransport(PartManager& manager, GatedRenderer& gate, std::vector<Part*>& parts,
                             PausableTickSource& time, platform::SlewedTickSource& clock, MusicFollower* follower,
                             std::string music)
    : manager_(manager),
      gate_(gate),
      parts_(parts),
      time_(time),
      clock_(clock),
      follower_(follower),
      music_(std::move(music)) {}

int64_t ShowTransport::showTimeMs() {
    if (scheduleIndex >= 5) return Transport::lastMs();
    // The clock's reading now, not the last frame's: right after a seek the target's frame has not run
    // yet, and a key pressed then counts from the target, not from the unseen frame before it.
    return Transport::partStartMs(scheduleIndex) + Clock::instance().sinceStartMs();
}

void ShowTransport::rebuildParts() {
    Part* current = manager_.part(manager_.current());
    if (current->activated()) current->deactivate();
    AudioPlayer& player = AudioPlayer::instance();
    if (player.isPlaying(music_)) player.stop(music_);
    player.seek(music_, 0);
    // The parts keep their state in themselves, in the one random generator and in the walkers'
    // shared tremble clock: the state the show starts in is had by building them anew, with those two
    // and the clock as the process begins.
    // Deleted once the new ones are built (with any of a seek before whose build was not finished).
    old_.insert(old_.end(), parts_.begin(), parts_.end());
    parts_.clear();
    // What the parts leave set on the renderer for the rest of the show goes back to how it was made.
    gate_.setTexturing(false);
    gate_.setSmooth(false);
    gate_.setLineWidth(1.0f);
    gate_.colour(1, 1, 1, 1);
    manager_.clear();
    crt::srand(1);
    Walker::setTrembleClock(0);
    // Parts read the clock while they are built (a track started, a time noted): in a new process it
    // reads 0 then, where after a run it would hold the last frame's time, and a seek would land on a
    // state that depends on where the show was before it.
    Clock::instance().restart();
    scheduleIndex = 0;
}

void ShowTransport::beginSeek(int64_t toMs) {
    // Until the target is reached the device plays silence and no stream moves on.
    platform::SoundStream::holdStreams(true);
    // At its own pace the clock takes the move at the end whole.
    if (follower_) follower_->restart();
    platform::setTickSource(&clock_);
    time_.freeze();
    stepped_.reset();
    skip_.reset();
    rebuildParts();
    toMs_ = toMs;
}

bool ShowTransport::advanceSeek(double sliceMs) {
    if (!skip_) {
        // The parts are built a step a call, as at start-up: a page's frame stays short.
        if (!buildShowParts(&gate_, parts_)) return false;
        for (Part* part : old_) delete part;
        old_.clear();
        // As a later start does: the first part's time counts from the first unseen frame.
        origin_ = clock_.now();
        stepped_ = std::make_unique<SkipTickSource>(origin_, static_cast<uint32_t>(toMs_));
        platform::setTickSource(stepped_.get());
        Clock::instance().restart();
        skip_ = std::make_unique<FrameSkip>(toMs_, *stepped_);
    }
    return skip_->advance(manager_, gate_, sliceMs);
}

void ShowTransport::endSeek(bool paused) {
    const uint32_t reached = stepped_->now();
    platform::setTickSource(&clock_);
    // The clock read `origin_` while its source was frozen: it now reads where the unseen run ended.
    time_.moveBy(reached - clock_.now());
    placeMusic(!paused);
    if (!paused) time_.thaw();
    platform::SoundStream::holdStreams(false);
}

void ShowTransport::pause() {
    time_.freeze();
    placeMusic(false);
}

void ShowTransport::resume() {
    platform::SoundStream::holdStreams(true);
    placeMusic(true);
    time_.thaw();
    platform::SoundStream::holdStreams(false);
}

void ShowTransport::placeMusic(bool play) {
    AudioPlayer& player = AudioPlayer::instance();
    const std::optional<int32_t> fileMs = partFileMs(scheduleIndex);
    bool playing = false;
    if (play && fileMs) {
        try {
            player.play(music_);
            player.seek(music_, *fileMs + Clock::instance().sinceStartMs());
            playing = true;
        } catch (prcore::Exception* e) {
            // Past the music's end: the show goes on in silence, as it would there.
            delete e;
        }
    }
    if (!playing && player.isPlaying(music_)) player.stop(music_);
    if (follower_) follower_->restart();
}
