#include "resources/ImageCache.h"

#include "platform/ImageCodec.h"
#include "resources/FileSystem.h"

ImageCache& ImageCache::instance() {
    static ImageCache cache(FileSystem::instance());
    return cache;
}

ImageCache::ImageCache(FileSystem& files) : files_(files) {}

Image* ImageCache::get(const std::string& name) {
    auto found = images_.find(name);
    if (found != images_.end()) return found->second.get();

    // A missing file is reported by name instead of being handed on to the decoder.
    std::unique_ptr<prcore::MemoryStream> stream(files_.openOrThrow(name));
    prcore::Bitmap bitmap;
    bitmap.load(*stream, name);
    auto image = std::make_unique<Image>(bitmap.pixels(), bitmap.width(), bitmap.height(), true);
    Image* result = image.get();
    images_.emplace(name, std::move(image));
    return result;
}
