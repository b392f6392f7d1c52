// A part's schedule: entries pairing a trigger (a list of part times, or keys) with a command.
// Once per frame process() runs each due command; a time trigger fires at most once per frame.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "time/Command.h"

class Trigger {
public:
    Trigger() : scratch_(std::make_unique<uint8_t>(0)) {}
    virtual ~Trigger() = default;
    // How many times the command should run now.
    virtual int32_t pending() = 0;
    // Consumes one firing; returns the token handed to the command.
    virtual uintptr_t take() { return reinterpret_cast<uintptr_t>(scratch_.get()); }

private:
    std::unique_ptr<uint8_t> scratch_;
};

class TimeTrigger : public Trigger {
public:
    // `times` ends at its first negative value (0 is a valid time).
    explicit TimeTrigger(const int32_t* times);
    // Times from the first negative value on are dropped.
    explicit TimeTrigger(std::vector<int32_t> times);
    int32_t pending() override;
    int32_t nextIndex() const { return next_; }

private:
    std::vector<int32_t> times_;
    int32_t next_ = 0;
};

class KeyTrigger : public Trigger {
public:
    // Registers with the current PartContext's key map for every logical key before 0xFF.
    explicit KeyTrigger(const uint8_t* logicalKeys);
    int32_t pending() override { return isPending_ ? 1 : 0; }
    uintptr_t take() override {
        isPending_ = false;
        return Trigger::take();
    }
    void notify() { isPending_ = true; }

private:
    bool isPending_ = false;
};

class KeyMap {
public:
    void add(int8_t scanCode, KeyTrigger* trigger) { lists_[scanCode].push_back(trigger); }
    void notify(int8_t scanCode);

private:
    std::map<int8_t, std::vector<KeyTrigger*>> lists_;
};

// Names the key map of the part being set up or, afterwards, of the active part.
class PartContext {
public:
    static PartContext& instance();
    void setKeyMap(KeyMap* keyMap) { keyMap_ = keyMap; }
    KeyMap& keyMap();

private:
    KeyMap* keyMap_ = nullptr;
};

class Timeline {
public:
    // Takes ownership of `command`. `times` ends at its first negative value.
    void addTimed(Command* command, const int32_t* times);
    void addTimed(Command* command, std::vector<int32_t> times);
    // Takes ownership of `command`. `logicalKeys` ends with 0xFF.
    void addKeys(Command* command, const uint8_t* logicalKeys);
    // Runs every due command, entries visited in creation order.
    void process();

private:
    std::vector<std::pair<std::unique_ptr<Trigger>, std::unique_ptr<Command>>> entries_;
};
