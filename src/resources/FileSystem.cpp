#include "resources/FileSystem.h"

#include <sys/stat.h>

#include <cstdio>

#include "platform/Exception.h"

// A loose file counts only when it can be read: a directory that happens to carry a data file's
// name, or a file without read permission, is passed over and the archive's copy serves.
bool PlainFileOpener::exists(const std::string& name) {
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (!file) return false;
    std::fclose(file);
    return true;
}

prcore::MemoryStream* PlainFileOpener::open(const std::string& name) { return new prcore::MemoryStream(name); }

FileSystem& FileSystem::instance() {
    static FileSystem fileSystem;
    return fileSystem;
}

FileSystem::FileSystem() {
    static PlainFileOpener plainFiles;
    openers_.push_back(&plainFiles);
}

bool FileSystem::exists(const std::string& name) {
    for (FileOpener* opener : openers_)
        if (opener->exists(name)) return true;
    return false;
}

prcore::MemoryStream* FileSystem::open(const std::string& name) {
    for (FileOpener* opener : openers_)
        if (opener->exists(name)) return opener->open(name);
    return nullptr;
}

prcore::MemoryStream* FileSystem::openOrThrow(const std::string& name) {
    prcore::MemoryStream* stream = open(name);
    if (!stream) PRCORE_THROW("Cannot find the data file '" + name + "' on disk or in the archive");
    return stream;
}
