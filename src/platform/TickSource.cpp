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

TickSource& tickSource() { return *current; }

void setTickSource(TickSource* source) { current = source ? source : &systemSource; }

}  // namespace platform
