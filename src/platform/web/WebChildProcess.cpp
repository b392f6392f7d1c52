// Other programs in a web page: there are none to start. Every use fails with a message saying so.
#include "platform/ChildProcess.h"

#include "platform/Exception.h"

namespace platform {

bool ChildProcess::available() { return false; }

std::string ChildProcess::findProgram(const std::string&) { return {}; }

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string&) {
    throw prcore::Exception("", "Cannot run '" + (argv.empty() ? std::string() : argv[0]) +
                                    "': a web browser cannot start other programs");
}

ChildProcess::~ChildProcess() = default;

bool ChildProcess::write(const void*, size_t) { return false; }

void ChildProcess::closeInput() { input_ = -1; }

int ChildProcess::wait() {
    pid_ = -1;
    return status_;
}

}  // namespace platform
