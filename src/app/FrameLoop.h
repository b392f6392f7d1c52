// The show's schedule and frame loop: the current part plays until its duration has run out on
// the clock, then the next one is activated; the loop ends when the window closes or after part 5.
#pragma once
#include <cstdint>

#include "app/SyncReport.h"
#include "display/Display.h"
#include "parts/PartManager.h"
#include "show/ShowParts.h"
#include "time/Clock.h"

// The index of the part that is playing; 5 means the show is over.
inline int32_t scheduleIndex = 0;

// Once per frame, before the part's own frame. The clock still holds the previous frame's reading,
// so each part plays at least its duration, and time spent past a boundary is not carried over.
// `sync`, when given, measures the music right after each switch.
inline void advanceSchedule(PartManager& manager = PartManager::instance(), SyncReport* sync = nullptr) {
    if (scheduleIndex >= 5) return;
    if (Clock::instance().elapsedMs() >= partDurations[scheduleIndex]) {
        ++scheduleIndex;
        // Past the last part the manager ignores the switch: the last part is drawn once more.
        manager.switchTo(static_cast<uint32_t>(scheduleIndex));
        if (sync) sync->partStarted(scheduleIndex);
    }
}

// Runs frames until the window is closed or the schedule is over; returns the number of frames.
inline int32_t runFrameLoop(Display& display, PartManager& manager = PartManager::instance(),
                            SyncReport* sync = nullptr) {
    int32_t frames = 0;
    while (!display.closeRequested() && scheduleIndex < 5) {
        advanceSchedule(manager, sync);
        manager.renderCurrent();
        display.present();
        ++frames;
    }
    return frames;
}
