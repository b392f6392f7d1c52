#include "app/Transport.h"

#include <algorithm>

#include "show/ShowParts.h"

PausableTickSource::PausableTickSource(platform::TickSource& base) : base_(base), offset_(0) {}

uint32_t PausableTickSource::now() { return frozen_ ? frozenAt_ : base_.now() + offset_; }

void PausableTickSource::freeze() {
    if (frozen_) return;
    frozenAt_ = now();
    frozen_ = true;
}

void PausableTickSource::thaw() {
    if (!frozen_) return;
    // Goes on from the frozen reading: the time spent frozen is not counted.
    offset_ = frozenAt_ - base_.now();
    frozen_ = false;
}

void PausableTickSource::moveBy(uint32_t ms) {
    if (frozen_)
        frozenAt_ += ms;
    else
        offset_ += ms;
}

Transport::Transport(TransportShow& show) : show_(show) {}

int64_t Transport::partStartMs(int index) {
    int64_t start = 0;
    for (int i = 0; i < std::clamp(index, 0, 5); ++i) start += partDurations[i];
    return start;
}

int64_t Transport::lastMs() { return partStartMs(5) - 1; }

int64_t Transport::positionMs() { return seeking_ || requested_ ? targetMs_ : show_.showTimeMs(); }

void Transport::pause() {
    if (paused_) return;
    paused_ = true;
    // A seek under way leaves the show stopped; its end leaves it so while paused.
    if (!seeking_) show_.pause();
}

void Transport::resume() {
    if (!paused_) return;
    paused_ = false;
    showOne_ = false;
    if (!seeking_) show_.resume();
}

void Transport::togglePause() {
    if (paused_)
        resume();
    else
        pause();
}

void Transport::seek(int64_t ms) {
    targetMs_ = std::clamp<int64_t>(ms, 0, lastMs());
    requested_ = true;
}

void Transport::seekBy(int64_t ms) { seek(positionMs() + ms); }

void Transport::toPart(int index) { seek(partStartMs(std::clamp(index, 0, 4))); }

namespace {

// The part playing at show time `ms`.
int partAt(int64_t ms) {
    int index = 0;
    while (index < 4 && Transport::partStartMs(index + 1) <= ms) ++index;
    return index;
}

}  // namespace

void Transport::nextPart() {
    const int index = partAt(positionMs());
    // The last part has no next one: ending the show is Escape's.
    if (index < 4) toPart(index + 1);
}

void Transport::previousPart() { toPart(partAt(positionMs()) - 1); }

bool Transport::key(int scanCode) {
    const int scan = scanCode & 0x7F;
    switch (scan) {
        case KeySpace: togglePause(); return true;
        case KeyLeft: seekBy(-StepMs); return true;
        case KeyRight: seekBy(StepMs); return true;
        case KeyPageUp: previousPart(); return true;
        case KeyPageDown: nextPart(); return true;
        case KeyHome: seek(0); return true;
        default: break;
    }
    if (scan >= KeyDigit1 && scan <= KeyDigit5) {
        toPart(scan - KeyDigit1);
        return true;
    }
    return false;
}

bool Transport::frame(double sliceMs) {
    if (requested_) {
        requested_ = false;
        seeking_ = true;
        show_.beginSeek(targetMs_);
    }
    if (seeking_) {
        if (show_.advanceSeek(sliceMs)) {
            seeking_ = false;
            show_.endSeek(paused_);
            // Paused, the frame at the target is shown once, so no frame of another time stays up.
            showOne_ = paused_;
        }
        return false;
    }
    if (!paused_) return true;
    const bool one = showOne_;
    showOne_ = false;
    return one;
}
