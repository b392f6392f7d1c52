// The running show as the transport steers it: a seek builds the parts anew (a step a frame) and runs
// them unseen from the start to the target as a later start does; a pause stops the clock's time source and the music.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/StartSkip.h"
#include "app/Transport.h"

class GatedRenderer;
class MusicFollower;
class Part;
class PartManager;

class ShowTransport : public TransportShow {
public:
    // `time` is the source under `clock` (the source the frames read); `parts` are the ones the
    // manager holds, replaced on each seek; `follower` may be null; `music` is the soundtrack's name.
    ShowTransport(PartManager& manager, GatedRenderer& gate, std::vector<Part*>& parts, PausableTickSource& time,
                  platform::SlewedTickSource& clock, MusicFollower* follower, std::string music);

    int64_t showTimeMs() override;
    void beginSeek(int64_t toMs) override;
    bool advanceSeek(double sliceMs) override;
    void endSeek(bool paused) override;
    void pause() override;
    void resume() override;

private:
    void rebuildParts();
    // The music where the show's clock is (or silent in a part without music), and the follower
    // starting over as after a part switch.
    void placeMusic(bool play);

    PartManager& manager_;
    GatedRenderer& gate_;
    std::vector<Part*>& parts_;
    PausableTickSource& time_;
    platform::SlewedTickSource& clock_;
    MusicFollower* follower_;
    std::string music_;
    std::unique_ptr<SkipTickSource> stepped_;
    std::unique_ptr<FrameSkip> skip_;  // the unseen run, once the parts are built
    std::vector<Part*> old_;           // the parts a seek replaces, until the new ones are built
    int64_t toMs_ = 0;
    uint32_t origin_ = 0;
};
