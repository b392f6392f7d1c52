// The data archive reader on arbitrary file contents: the index, the declared sizes and the
// compressed block. A query either answers and serves streams whose bytes lie inside the
// inflated block, or raises prcore::Exception naming the archive; nothing else may happen.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "resources/Archive.h"

namespace {

// The archive reads a named file with stdio, so the input lives in an anonymous memory file
// reached through its /proc path: no disk traffic per run.
struct InputFile {
    int fd = memfd_create("data.rulo", 0);
    std::string path = "/proc/self/fd/" + std::to_string(fd);

    void write(const uint8_t* data, size_t size) {
        if (fd < 0 || ftruncate(fd, 0) != 0) std::abort();
        size_t done = 0;
        while (done < size) {
            ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
            if (n <= 0) std::abort();
            done += static_cast<size_t>(n);
        }
    }
};

// The names the index text seems to list (after each "entry="), so that the harness asks for
// entries that exist as well as for ones that do not.
std::vector<std::string> listedNames(const uint8_t* data, size_t size) {
    std::vector<std::string> names;
    const char* text = reinterpret_cast<const char*>(data);
    const std::string key = "entry=";
    for (size_t i = 0; i + key.size() <= size && names.size() < 16; ++i) {
        if (std::memcmp(text + i, key.data(), key.size()) != 0) continue;
        size_t start = i + key.size(), end = start;
        while (end < size && end - start < 10240 && text[end] != ' ' && (text[end] < '\t' || text[end] > '\r')) ++end;
        names.emplace_back(text + start, end - start);
        i = end > i ? end - 1 : i;
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static InputFile file;
    file.write(data, size);

    Archive archive(file.path);
    try {
        archive.exists("rulo_p.mp3");
        for (const std::string& name : listedNames(data, size)) {
            const bool listed = archive.exists(name);
            std::unique_ptr<prcore::MemoryStream> first(archive.open(name));
            if (listed != (first != nullptr)) std::abort();  // exists and open must agree
            if (!first) continue;
            std::unique_ptr<prcore::MemoryStream> second(archive.open(name));
            if (!second || second->data() != first->data() || second->size() != first->size()) std::abort();
            fuzzing::touch(first->data(), static_cast<size_t>(first->size()));
            std::vector<uint8_t> copy(static_cast<size_t>(first->size()));
            if (first->read(copy.data(), first->size()) != first->size()) std::abort();
        }
    } catch (const prcore::Exception& e) {
        fuzzing::requireNamed(e, file.path);
        if (archive.loaded()) std::abort();  // a failed load leaves the archive unloaded
    }
    return 0;
}
