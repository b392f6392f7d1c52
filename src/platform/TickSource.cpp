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

TickSource& tickSource() { return *current; }

void setTickSource(TickSource* source) { current = source ? source : &systemSource; }

}  // namespace platform
