/*
 * Takes a part through its life: build in steps, activate, draw frames, deactivate. These steps
 * run the virtual hooks inside guarded(), so a failure there reaches the caller as a plain 0. The
 * timeline and key map are made in setup(), so commands can be added only after it has run.
 */
#include "parts/Part.h"

#include <exception>

#include "platform/Diagnostic.h"
#include "platform/Exception.h"
#include "time/Clock.h"

namespace {

// Runs one lifecycle step; whatever escapes it is reported on stderr and replaced by `throw 0`.
template <class Step>
void guarded(const char* stepName, Step&& step) {
    try {
        step();
    } catch (const prcore::Exception& e) {
        platform::tell("%s failed: %s", stepName, e.message().c_str());
        throw 0;
    } catch (const prcore::Exception* e) {
        platform::tell("%s failed: %s", stepName, e ? e->message().c_str() : "");
        delete e;  // allocated by the thrower for whoever catches it: here it ends
        throw 0;
    } catch (const std::exception& e) {
        platform::tell("%s failed: %s", stepName, e.what());
        throw 0;
    } catch (...) {
        // A plain `throw 0` from inside the step lands here too, and is reported without a cause.
        platform::tell("%s failed", stepName);
        throw 0;
    }
}

}  // namespace

void Part::setup() {
    timeline_ = std::make_unique<Timeline>();
    keyMap_ = std::make_unique<KeyMap>();
    PartContext::instance().setKeyMap(keyMap_.get());
}

void Part::bindContext() { PartContext::instance().setKeyMap(keyMap_.get()); }

void Part::initialise() {
    while (!initialiseSome()) {
    }
}

// If build() leaves two pieces, the calls return false, false, true; if it leaves none, the first
// call already returns true.
bool Part::initialiseSome() {
    if (initialised_) return true;
    guarded("building a part", [this] {
        if (!built_) {
            setup();
            build();
            built_ = true;
            return;
        }
        std::function<void()> piece = std::move(laterPieces_.front());
        // Removed before it runs, so a piece that calls buildLater() itself simply adds to the end
        // of the queue.
        laterPieces_.pop_front();
        piece();
    });
    initialised_ = laterPieces_.empty();
    return initialised_;
}

void Part::buildLater(std::function<void()> piece) { laterPieces_.push_back(std::move(piece)); }

void Part::activate() {
    guarded("activating a part", [this] {
        // Another part's setup() may have put its own key map in the context since, so this part's
        // is set again before onActivate().
        bindContext();
        Clock::instance().restart();
        onActivate();
    });
    running_ = true;
    activated_ = true;
}

void Part::renderFrame() {
    guarded("drawing a frame", [this] {
        Clock::instance().update();
        if (timeline_) timeline_->process();
        // Asked after the timeline has run, so a timed command that changes the answer counts for
        // this same frame.
        if (isRunning()) draw();
    });
}

void Part::deactivate() {
    guarded("deactivating a part", [this] { onDeactivate(); });
    running_ = false;
}

void Part::addTimedCommand(Command* command, const int32_t* times) { timeline_->addTimed(command, times); }

void Part::addTimedCommand(Command* command, std::vector<int32_t> times) {
    timeline_->addTimed(command, std::move(times));
}

void Part::bindKey(Command* command, uint8_t logicalKey) {
    const uint8_t keys[2] = {logicalKey, 0xFF};
    timeline_->addKeys(command, keys);
}
