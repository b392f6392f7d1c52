// rulo_pack: makes, lists and unpacks the show's data archive.
//   rulo_pack pack OUT.rulo DIR      every file under DIR, named by its relative path
//   rulo_pack list FILE.rulo         name and size of each entry
//   rulo_pack extract FILE.rulo DIR  writes the entries under DIR
#include <cstdio>
#include <exception>
#include <set>
#include <string>

#include "ArchiveWriter.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: rulo_pack pack OUT.rulo DIR\n"
                 "       rulo_pack list FILE.rulo\n"
                 "       rulo_pack extract FILE.rulo DIR\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string command = argv[1];
    try {
        if (command == "pack" && argc == 4) {
            pack::packDirectory(argv[2], argv[3]);
        } else if (command == "list" && argc == 3) {
            const pack::Contents contents = pack::readArchive(argv[2]);
            std::set<std::string> seen;
            for (const pack::IndexEntry& e : contents.index) {
                const bool shadowed = !seen.insert(e.name).second;
                std::printf("%10lld  %s%s\n", static_cast<long long>(e.length), e.name.c_str(),
                            shadowed ? "  (repeated name: not served)" : "");
            }
            std::printf("%zu entries, %zu bytes unpacked\n", contents.index.size(), contents.block.size());
        } else if (command == "extract" && argc == 4) {
            pack::extractArchive(argv[2], argv[3]);
        } else {
            return usage();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rulo_pack: %s\n", e.what());
        return 1;
    }
    return 0;
}
