#include "platform/TickSource.h"

#include <chrono>

namespace platform {

namespace {

class SystemTickSource : public TickSource {
public:
    uint32_t now() override {
        using namespace std::chrono;
        auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
        return static_cast<uint32_t>(ms);
    }
};

SystemTickSource systemSource;
TickSource* current = &systemSource;

}  // namespace

ResumedTickSource::ResumedTickSource(uint32_t from) : offset_(from - systemSource.now()) {}

// Unsigned arithmetic: the sum wraps like the counter itself.
uint32_t ResumedTickSource::now() { return systemSource.now() + offset_; }

SlewedTickSource::SlewedTickSource(TickSource& inner) : inner_(inner), start_(inner.now()), lastInner_(start_) {}

uint32_t SlewedTickSource::now() {
    const uint32_t reading = inner_.now();
    // Unsigned: a wrap of the inner counter is a step like any other.
    const double step = static_cast<double>(reading - lastInner_);
    lastInner_ = reading;
    innerMs_ += step;
    ms_ += step * rate_;
    return start_ + static_cast<uint32_t>(static_cast<uint64_t>(ms_));
}

void SlewedTickSource::setRate(double rate) {
    now();  // the time so far at the old rate
    rate_ = rate;
}

void SlewedTickSource::jumpAhead(double ms) {
    if (!(ms > 0)) return;
    now();
    ms_ += ms;
    jumpedMs_ += ms;
}

double SlewedTickSource::slewedMs() {
    now();
    return ms_ - innerMs_ - jumpedMs_;
}

TickSource& tickSource() { return *current; }

void setTickSource(TickSource* source) { current = source ? source : &systemSource; }

}  // namespace platform
