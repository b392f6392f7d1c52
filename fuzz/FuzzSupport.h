// Shared by the fuzz harnesses: a file opener serving one in-memory file, and the rule every
// rejection must follow (a prcore::Exception whose message names the file it is about).
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/Exception.h"
#include "platform/MemoryStream.h"
#include "resources/FileSystem.h"

namespace fuzzing {

// Serves the current input under one name, as the archive would serve an entry: a view of the bytes.
class InputOpener : public FileOpener {
public:
    void serve(std::string name, const uint8_t* data, size_t size) {
        name_ = std::move(name);
        data_ = data;
        size_ = size;
    }
    bool exists(const std::string& name) override { return name == name_; }
    prcore::MemoryStream* open(const std::string& name) override {
        if (name != name_) return nullptr;
        return new prcore::MemoryStream(data_, static_cast<int32_t>(size_));
    }

private:
    std::string name_;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// A rejection that does not say which file it is about is a finding, like a crash.
inline void requireNamed(const prcore::Exception& e, const std::string& fileName) {
    if (e.message().find(fileName) != std::string::npos && e.message().size() > fileName.size() + 8) return;
    std::fprintf(stderr, "rejection without the file name '%s' or a reason: \"%s\" (%s:%d)\n", fileName.c_str(),
                 e.message().c_str(), e.file().c_str(), e.line());
    std::abort();
}

// Touches every byte so that the sanitizer sees a read outside what was handed out.
inline uint32_t touch(const uint8_t* data, size_t size) {
    uint32_t sum = 0;
    for (size_t i = 0; i < size; ++i) sum = sum * 31u + data[i];
    return sum;
}

}  // namespace fuzzing
