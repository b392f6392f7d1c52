// A desktop's show has no host around it to steer it or to be told where it is: its keys are all.
// A page builds its own (web/WebHostTransport.cpp) and does not build this file.
#include "platform/HostTransport.h"

namespace platform {

void setHostSteering(const HostSteering*) {}

void takeHostRequests() {}

void reportTransport(const HostTransportState&) {}

bool hostShowsTransport() { return false; }

}  // namespace platform
