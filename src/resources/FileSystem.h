// Finds data files by relative name. Search order: 1. loose files on disk (PlainFileOpener,
// registered first), 2. the data archive (appended by the entry point). The first opener that
// says a name exists serves it, even if its open then fails; later openers are not asked.
#pragma once
#include <string>
#include <vector>

#include "platform/MemoryStream.h"

class FileOpener {
public:
    virtual ~FileOpener() = default;
    virtual bool exists(const std::string& name) = 0;
    // A new stream the caller owns, or nullptr.
    virtual prcore::MemoryStream* open(const std::string& name) = 0;
};

// Serves loose files that can be opened for reading (regular files only).
class PlainFileOpener : public FileOpener {
public:
    bool exists(const std::string& name) override;
    prcore::MemoryStream* open(const std::string& name) override;
};

class FileSystem {
public:
    static FileSystem& instance();
    virtual bool exists(const std::string& name);
    // A new stream the caller owns, or nullptr when no opener has the name.
    virtual prcore::MemoryStream* open(const std::string& name);
    // Like open, but raises prcore::Exception naming the file when nothing serves it.
    prcore::MemoryStream* openOrThrow(const std::string& name);
    virtual ~FileSystem() = default;

    // Appends an opener (not owned).
    void addOpener(FileOpener* opener) { openers_.push_back(opener); }

    FileSystem();  // public so that tests can make their own

private:
    std::vector<FileOpener*> openers_;
};
