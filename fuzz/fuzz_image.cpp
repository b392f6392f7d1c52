// Picture files loaded through the image cache and the kit's decoder (chosen by extension):
// a decoded image has a sane size and all of its pixels readable; a bad file is refused with a
// prcore::Exception naming it; the same name gives the same image.
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "platform/ImageCodec.h"
#include "resources/ImageCache.h"

namespace {

void loadAs(const std::string& name, const uint8_t* data, size_t size) {
    static fuzzing::InputOpener* opener = new fuzzing::InputOpener;
    static FileSystem* files = [] {
        auto* f = new FileSystem;
        f->addOpener(opener);
        return f;
    }();
    opener->serve(name, data, size);
    ImageCache cache(*files);
    try {
        Image* image = cache.get(name);
        if (!image || image->width() < 1 || image->height() < 1 ||
            static_cast<uint32_t>(image->width()) > prcore::Bitmap::MaxSide ||
            static_cast<uint32_t>(image->height()) > prcore::Bitmap::MaxSide)
            std::abort();
        fuzzing::touch(reinterpret_cast<const uint8_t*>(image->pixels()),
                       static_cast<size_t>(image->width()) * static_cast<size_t>(image->height()) * 4u);
        if (cache.get(name) != image) std::abort();
    } catch (const prcore::Exception& e) {
        fuzzing::requireNamed(e, name);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    loadAs("data/small_ants/frame1.png", data, size);
    // No decoder claims these: refused by name before a byte is read.
    loadAs("data/small_ants/frame1.gif", data, size);
    return 0;
}
