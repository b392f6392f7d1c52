// The image cache and the PNG decoder behind it: pixel layout for every PNG colour type, one load per
// name, and errors that name the file for missing, unknown, broken and forged pictures.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/Exception.h"
#include "platform/ImageCodec.h"
#include "resources/FileSystem.h"
#include "resources/ImageCache.h"

namespace {

// Input for encodePng. The raw bytes must hold exactly height rows of equal length, already packed
// for the colour type and bit depth: the row length is raw.size() / height, so height must not be
// 0.
struct PngPicture {
    uint32_t width = 1;
    uint32_t height = 1;
    int colourType = PNG_COLOR_TYPE_RGBA;
    int bitDepth = 8;
    std::vector<uint8_t> raw;  // rows of packed samples as PNG stores them, row 0 first
    bool interlaced = false;
    // Left empty except for palette pictures. The alpha table may be shorter than the palette;
    // colours past its end are opaque.
    std::vector<png_color> palette;
    std::vector<uint8_t> paletteAlpha;
};

PngPicture makePicture(uint32_t width, uint32_t height, int colourType, int bitDepth, std::vector<uint8_t> raw,
             bool interlaced = false) {
    PngPicture s;
    s.width = width;
    s.height = height;
    s.colourType = colourType;
    s.bitDepth = bitDepth;
    s.raw = std::move(raw);
    s.interlaced = interlaced;
    return s;
}

// libpng calls this for each piece of the file as it is made, so it has to append; the vector is
// the io pointer that encodePng registers.
void appendBytes(png_structp png, png_bytep data, size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

std::vector<uint8_t> encodePng(const PngPicture& picture) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here with a non-zero value, so this must stand
    // before the first call that can fail and has to free both structs. The caller then gets an
    // empty file in a test already marked as failed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the test picture";
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, nullptr);
    png_set_IHDR(png, info, picture.width, picture.height, picture.bitDepth, picture.colourType,
                 picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!picture.palette.empty()) png_set_PLTE(png, info, picture.palette.data(), static_cast<int>(picture.palette.size()));
    if (!picture.paletteAlpha.empty())
        png_set_tRNS(png, info, picture.paletteAlpha.data(), static_cast<int>(picture.paletteAlpha.size()), nullptr);
    png_write_info(png, info);
    const size_t rowBytes = picture.raw.size() / picture.height;
    std::vector<png_bytep> rows(picture.height);
    for (uint32_t y = 0; y < picture.height; ++y) rows[y] = const_cast<png_bytep>(picture.raw.data() + y * rowBytes);
    // Takes whole rows for interlaced pictures too: libpng picks the pixels of the seven passes
    // from them itself.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Serves in-memory files by name and counts how often each is opened.
class MemoryOpener : public FileOpener {
public:
    std::map<std::string, std::vector<uint8_t>> files;
    std::map<std::string, int> opened;

    bool exists(const std::string& name) override { return files.count(name) != 0; }
    // The caller must ask exists first: for an unknown name files.at throws std::out_of_range,
    // which errorOf does not catch. The count goes up before the lookup.
    prcore::MemoryStream* open(const std::string& name) override {
        ++opened[name];
        const auto& bytes = files.at(name);
        return new prcore::MemoryStream(bytes.data(), static_cast<int32_t>(bytes.size()));
    }
};

// Each test gets a fresh opener, file system and cache. The order of the members matters: files
// holds the address of memory and cache is built on files, and destruction runs from cache back to
// memory.
class ImageCacheTest : public ::testing::Test {
protected:
    MemoryOpener memory;
    FileSystem files;
    ImageCache cache{files};

    void SetUp() override { files.addOpener(&memory); }

    // The text returned when nothing is thrown contains no file name, so a load that wrongly
    // succeeds fails the caller's checks. Exceptions of other types pass through.
    std::string errorOf(const std::string& name) {
        try {
            cache.get(name);
        } catch (const prcore::Exception& e) {
            return e.message();
        }
        return "(no error)";
    }
};

// A word is alpha, red, green, blue from the top byte down: 10, 20, 30, 40 becomes 0x280A141E.
// Colours are not multiplied by alpha, so half-transparent green keeps 0xFF and transparent blue
// is 0x000000FF.
TEST_F(ImageCacheTest, RgbaPixelsComeOutAsArgbWordsRowZeroFirst) {
    PngPicture picture;
    picture.width = 2;
    picture.height = 2;
    picture.raw = {255, 0, 0, 255, 0, 255, 0, 128,  // red, half-transparent green
                0, 0, 255, 0, 10, 20, 30, 40};  // transparent blue, a mixed colour
    memory.files["pics/a.png"] = encodePng(picture);
    Image* image = cache.get("pics/a.png");
    ASSERT_EQ(image->width(), 2);
    ASSERT_EQ(image->height(), 2);
    EXPECT_EQ(image->pixels()[0], 0xFFFF0000u);
    EXPECT_EQ(image->pixels()[1], 0x8000FF00u);
    EXPECT_EQ(image->pixels()[2], 0x000000FFu);
    EXPECT_EQ(image->pixels()[3], 0x280A141Eu);
    // In memory: blue, green, red, alpha, as the renderer uploads them.
    const auto* bytes = reinterpret_cast<const uint8_t*>(image->pixels());
    // Bytes 12 to 15 are the fourth pixel; blue comes first because a little-endian machine stores
    // the low byte of a word first.
    EXPECT_EQ(bytes[12], 30);
    EXPECT_EQ(bytes[13], 20);
    EXPECT_EQ(bytes[14], 10);
    EXPECT_EQ(bytes[15], 40);
}

TEST_F(ImageCacheTest, EveryColourTypeBecomesThirtyTwoBitArgb) {
    struct Case {
        const char* what;
        PngPicture picture;
        uint32_t first;
        uint32_t last;
    };
    PngPicture gray = makePicture(2, 1, PNG_COLOR_TYPE_GRAY, 8, {0x40, 0xFF});
    PngPicture grayAlpha = makePicture(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {0x40, 0x80, 0xFF, 0x00});
    PngPicture rgb = makePicture(2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6});
    // Samples of 16 bits are stored high byte first and only that byte is kept: red 0x12FF becomes
    // 0x12, where rounding to the nearest would give 0x13. The second row is black with full
    // alpha.
    PngPicture rgba16 = makePicture(1, 2, PNG_COLOR_TYPE_RGBA, 16, {0x12, 0xFF, 0x34, 0, 0x56, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF});
    // 0x81 is 10000001 in bits, with the leftmost pixel in the top bit: white at both ends and
    // black between, hence the extra check on pixel 1 below.
    PngPicture gray1 = makePicture(8, 1, PNG_COLOR_TYPE_GRAY, 1, {0x81});
    // Pixel 0 uses entry 1, which has no alpha of its own and so is opaque, 0xFF070809; pixel 1
    // uses entry 0 with alpha 0x20, giving 0x20C86432.
    PngPicture palette = makePicture(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {1, 0});
    palette.palette = {{200, 100, 50}, {7, 8, 9}};
    palette.paletteAlpha = {0x20};
    std::vector<uint8_t> big(9 * 9 * 4);
    // Red and alpha both hold the pixel's index. The last one, 80, fits a byte and gives
    // 0x50500000; the 3 x 2 picture takes the first six pixels and ends with 0x05050000.
    for (size_t i = 0; i < big.size(); i += 4) big[i] = big[i + 3] = static_cast<uint8_t>(i / 4);
    PngPicture interlaced = makePicture(9, 9, PNG_COLOR_TYPE_RGBA, 8, big, true);
    // Too small for some of the seven passes, which are then left out of the data.
    PngPicture tiny = makePicture(3, 2, PNG_COLOR_TYPE_RGBA, 8, {big.begin(), big.begin() + 24}, true);
    for (const Case& c : {Case{"gray", gray, 0xFF404040u, 0xFFFFFFFFu},
                          Case{"gray+alpha", grayAlpha, 0x80404040u, 0x00FFFFFFu},
                          Case{"rgb", rgb, 0xFF010203u, 0xFF040506u},
                          Case{"rgba16", rgba16, 0x80123456u, 0xFF000000u},
                          Case{"gray1", gray1, 0xFFFFFFFFu, 0xFFFFFFFFu},
                          Case{"palette+tRNS", palette, 0xFF070809u, 0x20C86432u},
                          Case{"interlaced", interlaced, 0x00000000u, 0x50500000u},
                          Case{"interlaced 3 x 2", tiny, 0x00000000u, 0x05050000u}}) {
        // Each case needs a name of its own, or the cache would answer with the picture of an
        // earlier case.
        const std::string name = std::string("types/") + c.what + ".png";
        memory.files[name] = encodePng(c.picture);
        Image* image = cache.get(name);
        ASSERT_EQ(image->width(), static_cast<int32_t>(c.picture.width)) << c.what;
        ASSERT_EQ(image->height(), static_cast<int32_t>(c.picture.height)) << c.what;
        const size_t count = static_cast<size_t>(image->width()) * image->height();
        EXPECT_EQ(image->pixels()[0], c.first) << c.what;
        EXPECT_EQ(image->pixels()[count - 1], c.last) << c.what;
        if (std::string(c.what) == "gray1") {
            EXPECT_EQ(image->pixels()[1], 0xFF000000u);
        }
        // Every pixel of an interlaced picture lands in its place: red and alpha are its index.
        if (c.picture.interlaced) {
            for (uint32_t k = 0; k < count; ++k)
                ASSERT_EQ(image->pixels()[k], k << 24 | k << 16) << c.what << " pixel " << k;
        }
    }
}

TEST_F(ImageCacheTest, SameNameLoadsOnceAndServesTheSameImageCaseMatters) {
    PngPicture picture = makePicture(1, 1, PNG_COLOR_TYPE_RGBA, 8, {1, 2, 3, 4});
    memory.files["ants/frame1.png"] = encodePng(picture);
    // Different pixels under a name that differs only in case: if case were ignored, the second
    // name would give 0x04010203 rather than 0x09090909.
    picture.raw = {9, 9, 9, 9};
    memory.files["ants/Frame1.png"] = encodePng(picture);

    Image* first = cache.get("ants/frame1.png");
    Image* again = cache.get("ants/frame1.png");
    EXPECT_EQ(first, again);
    EXPECT_EQ(memory.opened["ants/frame1.png"], 1);
    memory.files.erase("ants/frame1.png");
    EXPECT_EQ(cache.get("ants/frame1.png"), first) << "a cached image needs its file no more";

    Image* other = cache.get("ants/Frame1.png");
    EXPECT_NE(other, first);
    EXPECT_EQ(other->pixels()[0], 0x09090909u);
    EXPECT_EQ(first->pixels()[0], 0x04010203u);
}

// Goes through the shared instance, which knows nothing of the fixture's in-memory opener, so the
// picture has to be a real file. The instance outlives the test, so another test should not reuse
// the path.
TEST_F(ImageCacheTest, SingletonReadsLooseFilesFromDisk) {
    const std::string path = ::testing::TempDir() + "image_cache_disk.png";
    std::vector<uint8_t> bytes = encodePng(makePicture(1, 1, PNG_COLOR_TYPE_RGB, 8, {7, 8, 9}));
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    Image* image = ImageCache::instance().get(path);
    EXPECT_EQ(image->pixels()[0], 0xFF070809u);
    EXPECT_EQ(ImageCache::instance().get(path), image);
    std::remove(path.c_str());
}

TEST_F(ImageCacheTest, FailuresRaiseErrorsNamingTheFileAndCacheNothing) {
    std::vector<uint8_t> good = encodePng(makePicture(4, 4, PNG_COLOR_TYPE_RGBA, 8, std::vector<uint8_t>(64, 7)));
    memory.files["x/cut.png"] = std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2);
    memory.files["x/text.png"] = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};
    memory.files["x/empty.png"] = {};
    // Valid PNG bytes under names that do not end in .png: the codec is chosen by extension, so
    // good content does not help.
    memory.files["x/pic.bmp"] = good;
    memory.files["x/noext"] = good;
    std::vector<uint8_t> badCrc = good;
    badCrc[20] ^= 0xFF;  // inside the header chunk's width field
    memory.files["x/crc.png"] = badCrc;

    struct Case {
        const char* name;
        const char* start;
    };
    for (Case c : {Case{"x/missing.png", ""}, Case{"x/cut.png", "Cannot decode PNG image"},
                   Case{"x/text.png", "Cannot decode PNG image"}, Case{"x/empty.png", "Cannot decode PNG image"},
                   Case{"x/crc.png", "Cannot decode PNG image"},
                   Case{"x/pic.bmp", "Cannot find codec for extension: bmp"},
                   Case{"x/noext", "Cannot find codec for extension: "}}) {
        const std::string message = errorOf(c.name);
        EXPECT_EQ(message.rfind(c.start, 0), 0u) << c.name << ": " << message;
        EXPECT_NE(message.find(c.name), std::string::npos) << c.name << ": " << message;
        // Nothing half-made was cached: asking again fails again.
        EXPECT_EQ(errorOf(c.name), message) << c.name;
    }
}

// A header chunk with the given size and a valid checksum, followed by a tiny data chunk.
std::vector<uint8_t> forgedHeader(uint32_t width, uint32_t height) {
    std::vector<uint8_t> good = encodePng(makePicture(1, 1, PNG_COLOR_TYPE_RGBA, 8, {1, 2, 3, 4}));
    auto put32 = [](uint8_t* p, uint32_t v) {
        p[0] = static_cast<uint8_t>(v >> 24);
        p[1] = static_cast<uint8_t>(v >> 16);
        p[2] = static_cast<uint8_t>(v >> 8);
        p[3] = static_cast<uint8_t>(v);
    };
    // Offsets in the file: 8 bytes of signature, then the header chunk's length at 8, type at 12,
    // width at 16, height at 20 and checksum at 29.
    put32(&good[16], width);
    put32(&good[20], height);
    // Covers 4 bytes of type and 13 of data, and must be taken after both sizes are written; with
    // a stale checksum the file would be refused for that and not for its size.
    put32(&good[29], static_cast<uint32_t>(crc32(0, &good[12], 17)));
    return good;
}

TEST_F(ImageCacheTest, ForgedSizesAreRefusedBeforeTakingPixelMemory) {
    memory.files["f/huge.png"] = forgedHeader(16000, 16000);  // would be 1 GB of pixels from 70 bytes
    memory.files["f/wide.png"] = forgedHeader(prcore::Bitmap::MaxSide + 1, 1);
    // Asks for 64 * 64 * 4 = 16384 bytes of pixels while the data holds a single pixel's four.
    memory.files["f/short.png"] = forgedHeader(64, 64);  // plausible size, but the data ends early
    for (const char* name : {"f/huge.png", "f/wide.png", "f/short.png"}) {
        const std::string message = errorOf(name);
        EXPECT_EQ(message.rfind("Cannot decode PNG image '" + std::string(name) + "'", 0), 0u) << message;
    }
    // Refused for its size, not after allocating and running out of data.
    EXPECT_NE(errorOf("f/huge.png").find("larger than its data could hold"), std::string::npos);
}

// A chunk that declares more bytes than the file holds (here a text chunk promising 956 MB in a
// file of 80 bytes, or at its very end) is refused before libpng sizes a buffer by it; so is a file
// that ends inside a chunk's checksum.
TEST_F(ImageCacheTest, ChunkLongerThanTheFileIsRefusedBeforeItsBufferIsTaken) {
    const std::vector<uint8_t> good = encodePng(makePicture(1, 1, PNG_COLOR_TYPE_RGBA, 8, {1, 2, 3, 4}));
    // 8 bytes of signature, 4 of length, 4 of type, 13 of data and 4 of checksum make 33.
    const std::vector<uint8_t> header(good.begin(), good.begin() + 33);  // signature and header chunk
    const std::vector<uint8_t> text = {0x39, 0x00, 0x00, 0x06, 't', 'E', 'X', 't', 'T', 'i', 't', 'l', 'e', 0, 'a', 'b'};
    auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> out;
        for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
        return out;
    };
    const std::vector<uint8_t> rest(good.begin() + 33, good.end());
    const std::vector<uint8_t> endText(text.begin(), text.begin() + 11);  // length, type and three bytes
    const std::vector<uint8_t> noChecksum(good.begin(), good.end() - 2);  // IEND's checksum cut short
    struct Case {
        std::vector<uint8_t> bytes;
        const char* says;
    };
    // In the first case a complete picture follows the text chunk, and even those bytes do not
    // cover the declared length. The third keeps two of the four checksum bytes.
    for (const Case& c : {Case{join({header, text, rest}), "chunk 'tEXt' declares 956301318 bytes, more than the file holds"},
                          Case{join({header, endText}), "chunk 'tEXt' declares 956301318 bytes, more than the file holds"},
                          Case{noChecksum, "the file ends inside chunk 'IEND'"}}) {
        const std::string name = "f/" + std::to_string(c.bytes.size()) + ".png";
        memory.files[name] = c.bytes;
        const std::string message = errorOf(name);
        EXPECT_EQ(message.rfind("Cannot decode PNG image '" + name + "'", 0), 0u) << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
}

TEST(ImageCodec, ExtensionIsTheTextAfterTheLastDotOfTheLastElement) {
    struct Case {
        const char* name;
        const char* extension;
    };
    // A dot in a directory does not count, so a.b/c has no extension, while a name that is only
    // .png has one. The letters keep their case: x.tar.PNG gives PNG.
    for (Case c : {Case{"a/b.png", "png"}, Case{"a.b/c", ""}, Case{"x.tar.PNG", "PNG"}, Case{"noext", ""},
                   Case{"dir/.png", "png"}, Case{"end.", ""}}) {
        EXPECT_EQ(prcore::fileExtension(c.name), c.extension) << c.name;
    }
}

}  // namespace
