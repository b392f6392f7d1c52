// One timed segment of the show. The manager drives it: initialise once, activate, render once
// per frame while current, deactivate, release. A failure in any lifecycle step becomes `throw 0`.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "time/Timeline.h"

class Part {
public:
    Part() = default;
    virtual ~Part() = default;

    virtual void setup();
    virtual void bindContext();
    virtual void build() {}
    virtual void release() {}
    virtual void onActivate() {}
    virtual void draw() {}
    virtual void onDeactivate() {}
    virtual bool isRunning() const { return running_; }

    // Lifecycle steps; each turns any exception into the plain integer 0 (after writing its
    // message to stderr, so a person at a terminal learns why).
    void initialise();
    // initialise() a step at a time: the first call sets up and builds, each later one runs the next
    // piece the build left for later (buildLater); true once the part is initialised.
    bool initialiseSome();
    void activate();
    void renderFrame();
    void deactivate();

    bool initialised() const { return initialised_; }
    bool activated() const { return activated_; }

protected:
    // `times` ends with a negative value.
    void addTimedCommand(Command* command, const int32_t* times);
    void addTimedCommand(Command* command, std::vector<int32_t> times);
    void bindKey(Command* command, uint8_t logicalKey);
    // Work of the build that may run in a step of its own (a page's start-up spreads the steps over
    // frames): run in order after build() returns, before the part is first activated.
    void buildLater(std::function<void()> piece);
    Timeline& timeline() { return *timeline_; }

private:
    std::unique_ptr<Timeline> timeline_;
    std::unique_ptr<KeyMap> keyMap_;
    std::deque<std::function<void()>> laterPieces_;
    bool built_ = false;
    bool running_ = false;
    bool initialised_ = false;
    bool activated_ = false;
};
