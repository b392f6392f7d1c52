// The packed data file: a text index ("$$$corvanel$$$v1.0", "Entries=N Size=S", N lines
// "entry=name offset length") followed by one zlib stream. Read lazily at the first query.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "resources/FileSystem.h"

class Archive : public FileOpener {
public:
    // Stores the name only; the file is not touched until the first query.
    explicit Archive(std::string fileName);
    ~Archive() override;

    // Both load the index first; a malformed or unreadable archive raises prcore::Exception
    // naming the archive and the problem, and leaves it unloaded.
    bool exists(const std::string& name) override;
    prcore::MemoryStream* open(const std::string& name) override;

    // Loads the archive a piece at a time, ahead of the first query: the first call opens the file, the
    // next ones read about `bytes` more of it each (the last its index too), then inflate about `bytes`
    // more of the block each; true once loaded (then at once). A failure raises as a query would and leaves the archive unloaded, to begin anew.
    bool loadSome(size_t bytes);

    bool loaded() const { return loaded_; }

private:
    struct Entry {
        const uint8_t* data;
        int32_t length;
    };
    struct Unpacking;
    // Reads the index of the file read whole into `unpacking`, and readies the block's inflating.
    void readIndex(Unpacking& unpacking) const;
    void load();

    std::string fileName_;
    std::map<std::string, Entry> entries_;
    std::vector<uint8_t> block_;
    std::unique_ptr<Unpacking> unpacking_;  // a load under way
    bool loaded_ = false;
};
