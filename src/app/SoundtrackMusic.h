// The show's soundtrack as the music follower sees it: the file time the audio player says is heard,
// and moving the stream on. rulo_p and the drivers that follow the music as it does share it.
#pragma once
#include <optional>

#include "app/MusicFollower.h"
#include "resources/AudioPlayer.h"

class SoundtrackMusic : public MusicOutput {
public:
    static constexpr const char* File = "rulo_p.mp3";
    std::optional<double> heardMs() override { return AudioPlayer::instance().heardMs(File); }
    void skipAheadMs(double ms) override { AudioPlayer::instance().skipAhead(File, ms); }
};
