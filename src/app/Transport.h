// Steering the show like a video: pause, resume, seek to any show time, by call or by key. Decides
// only; the show it steers (TransportShow) rewinds, runs the frames unseen and moves the music.
#pragma once
#include <cstdint>

#include "platform/TickSource.h"

// Real time that can be frozen and moved on at once: what the show's clock runs on while it can be
// paused and sought. Frozen, it reads the same; thawed, it goes on from there, so paused time is
// never counted.
class PausableTickSource : public platform::TickSource {
public:
    // Reads what `base` reads when made (base must outlive this).
    explicit PausableTickSource(platform::TickSource& base);
    uint32_t now() override;
    bool realTime() const override { return base_.realTime(); }

    void freeze();
    void thaw();
    bool frozen() const { return frozen_; }
    // Moves the reading on by `ms` at once, frozen or not (a seek's unseen run covered them).
    void moveBy(uint32_t ms);

private:
    platform::TickSource& base_;
    uint32_t offset_;  // added to the base's reading while thawed (unsigned: wraps like the counter)
    uint32_t frozenAt_ = 0;
    bool frozen_ = false;
};

// What the transport steers: the running show in the program, a double in tests.
class TransportShow {
public:
    virtual ~TransportShow() = default;
    // The show time now, in ms from the first part's start (a target just reached, before its frame).
    virtual int64_t showTimeMs() = 0;
    // Back to the state the show starts in, about to run unseen to `toMs` (a seek under way is dropped).
    virtual void beginSeek(int64_t toMs) = 0;
    // Runs up to `sliceMs` of real time of the unseen run; true once `toMs` is reached.
    virtual bool advanceSeek(double sliceMs) = 0;
    // The target is reached: the clock and the music go on from it, or wait there when `paused`.
    virtual void endSeek(bool paused) = 0;
    // The clock stops and the music pauses; resume() goes on from the same moment.
    virtual void pause() = 0;
    virtual void resume() = 0;
};

class Transport {
public:
    // The keys, as PC set-1 scan codes (the extended flag dropped: the numeric pad's 7, 9, 4, 6, 3
    // share them with Home, Page Up, Left, Right and Page Down).
    static constexpr int KeyEscape = 1, KeyDigit1 = 2, KeyDigit5 = 6, KeySpace = 57, KeyHome = 71, KeyPageUp = 73,
                         KeyLeft = 75, KeyRight = 77, KeyPageDown = 81;
    // How far Left and Right seek.
    static constexpr int64_t StepMs = 10000;

    explicit Transport(TransportShow& show);

    void pause();
    void resume();
    void togglePause();
    // To `ms` of show time: before 0 is 0, past the end is the last moment. A seek asked for while
    // another is under way replaces it: the last one wins.
    void seek(int64_t ms);
    // From where the show is, or where a seek under way is going.
    void seekBy(int64_t ms);
    // To the start of part `index` (0 to 4), of the next one (none after the last), of the previous one.
    void toPart(int index);
    void nextPart();
    void previousPart();

    // A newly pressed key; true when it was one of the transport's (the parts do not see those).
    // Escape is the parts' own; while paused, when no part runs its frame, the caller ends the show.
    bool key(int scanCode);

    // Once per frame, before the show's own: true when the show's frame is to run (playing, or the
    // one frame that shows a target reached while paused); false when the frame went to a seek
    // (nothing to present) or the show is paused (present only).
    bool frame(double sliceMs);

    bool paused() const { return paused_; }
    bool seeking() const { return seeking_; }
    // The show time in ms the seek under way goes to, or else where the show is.
    int64_t positionMs();

    // Where part `index` (0 to 4) begins in show time; the show's length for 5.
    static int64_t partStartMs(int index);
    // The last moment of the show a seek can go to.
    static int64_t lastMs();

private:
    TransportShow& show_;
    bool paused_ = false;
    bool seeking_ = false;   // a seek's unseen run is under way
    bool requested_ = false; // a seek waits to begin at the next frame
    int64_t targetMs_ = 0;
    bool showOne_ = false;   // one frame to run while paused
};
