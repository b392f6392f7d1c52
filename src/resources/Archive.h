// The packed data file: a text index ("$$$corvanel$$$v1.0", "Entries=N Size=S", N lines
// "entry=name offset length") followed by one zlib stream. Read lazily at the first query.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "resources/FileSystem.h"

class Archive : public FileOpener {
public:
    // Stores the name only; the file is not touched until the first query.
    explicit Archive(std::string fileName) : fileName_(std::move(fileName)) {}

    // Both load the index first; a malformed or unreadable archive raises prcore::Exception
    // naming the archive and the problem, and leaves it unloaded.
    bool exists(const std::string& name) override;
    prcore::MemoryStream* open(const std::string& name) override;

    bool loaded() const { return loaded_; }

private:
    struct Entry {
        const uint8_t* data;
        int32_t length;
    };
    void load();

    std::string fileName_;
    std::map<std::string, Entry> entries_;
    std::vector<uint8_t> block_;
    bool loaded_ = false;
};
