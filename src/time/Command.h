// The unit of deferred action that timelines run: execute(token) with the firing trigger's token.
// Small ready-made kinds bind a call, a toggle, a counted call or a callback to a target.
#pragma once
#include <cstdint>
#include <functional>

class Command {
public:
    virtual ~Command() = default;
    virtual void execute(uintptr_t argument) = 0;
    virtual void fire() { execute(0); }
};

// Calls one fixed operation of a target.
template <class T>
class BoundCall : public Command {
public:
    BoundCall(T* target, void (T::*method)()) : target_(target), method_(method) {}
    void execute(uintptr_t) override { (target_->*method_)(); }

private:
    T* target_;
    void (T::*method_)();
};

// Flips one boolean property of a target.
class Toggle : public Command {
public:
    explicit Toggle(bool* flag) : flag_(flag) {}
    void execute(uintptr_t) override { *flag_ = !*flag_; }

private:
    bool* flag_;
};

// Calls one operation of a target and counts its executions.
class Counter : public Command {
public:
    explicit Counter(std::function<void()> action) : action_(std::move(action)) {}
    void execute(uintptr_t) override {
        action_();
        ++count_;
    }
    int32_t count() const { return count_; }

private:
    std::function<void()> action_;
    int32_t count_ = 0;
};

// Calls a function object with a fixed value.
class Callback : public Command {
public:
    Callback(std::function<void(int32_t)> function, int32_t value) : function_(std::move(function)), value_(value) {}
    void execute(uintptr_t) override { function_(value_); }

private:
    std::function<void(int32_t)> function_;
    int32_t value_;
};

// Runs a command that something else owns: the timeline deletes what it is given, so effects
// that keep their own commands hand it one of these.
class Forward : public Command {
public:
    explicit Forward(Command& target) : target_(target) {}
    void execute(uintptr_t argument) override { target_.execute(argument); }

private:
    Command& target_;
};

class NoOp : public Command {
public:
    void execute(uintptr_t) override {}
};
