/*
 * Pairs triggers with commands and polls them once per process() call. Time triggers compare the
 * frame's clock time with their next entry, while key triggers are flagged through the key map
 * between polls and cleared when taken.
 */
#include "time/Timeline.h"

#include "base/LogicalKeys.h"
#include "time/Clock.h"

TimeTrigger::TimeTrigger(const int32_t* times) {
    for (const int32_t* t = times; *t >= 0; ++t) times_.push_back(*t);
}

TimeTrigger::TimeTrigger(std::vector<int32_t> times) : times_(std::move(times)) {
    for (size_t i = 0; i < times_.size(); ++i)
        if (times_[i] < 0) {
            times_.resize(i);
            break;
        }
}

// A query that returns 1 also uses up the entry, so ask once per frame. Only the next time is
// checked: with times 100 and 200 and a first call at 250 ms, two successive frames fire, and a
// smaller time listed after a larger one waits for the larger.
int32_t TimeTrigger::pending() {
    if (next_ < static_cast<int32_t>(times_.size()) && Clock::instance().elapsedMs() >= times_[next_]) {
        ++next_;
        return 1;
    }
    return 0;
}

// The map keeps a raw pointer to this trigger, so the trigger must outlive any notify() on that
// map.
KeyTrigger::KeyTrigger(const uint8_t* logicalKeys) {
    for (const uint8_t* k = logicalKeys; *k != 0xFF; ++k)
        PartContext::instance().keyMap().add(static_cast<int8_t>(logicalKeyTable[*k & 0x7F]), this);
}

void KeyMap::notify(int8_t scanCode) {
    auto it = lists_.find(scanCode);
    if (it == lists_.end()) return;
    for (KeyTrigger* trigger : it->second) trigger->notify();
}

PartContext& PartContext::instance() {
    static PartContext context;
    return context;
}

KeyMap& PartContext::keyMap() {
    // Before any part is set up, keys go to a map nobody listens to.
    static KeyMap unbound;
    return keyMap_ ? *keyMap_ : unbound;
}

void Timeline::addTimed(Command* command, const int32_t* times) {
    entries_.emplace_back(std::make_unique<TimeTrigger>(times), std::unique_ptr<Command>(command));
}

void Timeline::addTimed(Command* command, std::vector<int32_t> times) {
    entries_.emplace_back(std::make_unique<TimeTrigger>(std::move(times)), std::unique_ptr<Command>(command));
}

void Timeline::addKeys(Command* command, const uint8_t* logicalKeys) {
    entries_.emplace_back(std::make_unique<KeyTrigger>(logicalKeys), std::unique_ptr<Command>(command));
}

void Timeline::process() {
    for (auto& [trigger, command] : entries_) {
        for (int32_t n = trigger->pending(); n > 0; --n) command->execute(trigger->take());
    }
}
