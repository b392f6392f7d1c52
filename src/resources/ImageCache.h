// Pictures by file name, each loaded and decoded once and kept to the end of the run: the same name
// always gives the same Image (so it is uploaded once). Failures raise prcore::Exception naming the file.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "base/Image.h"

class FileSystem;

class ImageCache {
public:
    static ImageCache& instance();
    // A cache over another file system (tests); the singleton uses FileSystem::instance().
    explicit ImageCache(FileSystem& files);
    virtual ~ImageCache() = default;

    // The cached image for the name (byte-wise, case matters), loaded on the first request.
    Image* get(const std::string& name);

private:
    FileSystem& files_;
    std::map<std::string, std::unique_ptr<Image>> images_;
};
