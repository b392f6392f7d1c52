// The show's schedule and frame loop: each part plays until its duration has run out on the clock,
// the next takes over from that moment; the loop ends when the window closes or after part 5.
#pragma once
#include <cstdint>

#include "app/MusicFollower.h"
#include "app/SyncReport.h"
#include "display/Display.h"
#include "parts/PartManager.h"
#include "show/ShowParts.h"
#include "time/Clock.h"

// The index of the part that is playing; 5 means the show is over.
inline int32_t scheduleIndex = 0;

// Once per frame, before the part's own frame; true when it began another part. The clock still
// holds the previous frame's reading, so each part plays at least its duration. The next part's time
// begins where this one's duration ran out: what the frame that noticed it spent past the boundary
// is carried over, so part times stay the music's times at any frame rate.
inline bool advanceSchedule(PartManager& manager = PartManager::instance()) {
    if (scheduleIndex >= 5) return false;
    Clock& clock = Clock::instance();
    if (clock.elapsedMs() < partDurations[scheduleIndex]) return false;
    const uint32_t boundary = clock.startTick() + static_cast<uint32_t>(partDurations[scheduleIndex]);
    ++scheduleIndex;
    // Past the last part the manager ignores the switch: the last part is drawn once more.
    if (scheduleIndex < 5) clock.startNextAt(boundary);
    manager.switchTo(static_cast<uint32_t>(scheduleIndex));
    return true;
}

// One frame of the loop, for a port that drives frames from outside: false, without running
// anything, once the window has been closed or the schedule is over. `follower`, when given, keeps
// the clock in step with the music heard, before the frame reads it; `sync`, when given, measures
// the music after each switch (once the follower has had its say).
inline bool runFrame(Display& display, PartManager& manager = PartManager::instance(), SyncReport* sync = nullptr,
                     MusicFollower* follower = nullptr) {
    if (display.closeRequested() || scheduleIndex >= 5) return false;
    const bool switched = advanceSchedule(manager);
    if (follower) follower->update(partFileMs(scheduleIndex), Clock::instance().startTick());
    if (switched && sync) sync->partStarted(scheduleIndex, Clock::instance().startTick());
    manager.renderCurrent();
    display.present();
    return true;
}

// Runs frames until the window is closed or the schedule is over; returns the number of frames.
inline int32_t runFrameLoop(Display& display, PartManager& manager = PartManager::instance(),
                            SyncReport* sync = nullptr, MusicFollower* follower = nullptr) {
    int32_t frames = 0;
    while (runFrame(display, manager, sync, follower)) ++frames;
    return frames;
}
