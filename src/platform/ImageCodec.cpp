#include "platform/ImageCodec.h"

#include <png.h>

#include <bit>
#include <cstdio>
#include <cstring>

#include "platform/Exception.h"

// Pixels are written as the bytes B, G, R, A and read back as 0xAARRGGBB values.
static_assert(std::endian::native == std::endian::little, "the 32-bit pixel layout assumes a little-endian host");

namespace prcore {

namespace {

// What the libpng callbacks share. Plain data only: libpng leaves its routines by longjmp.
struct PngInput {
    const uint8_t* data;
    size_t size;
    size_t position;
    char message[256];
};

[[noreturn]] void onPngError(png_structp png, png_const_charp message) {
    auto* input = static_cast<PngInput*>(png_get_error_ptr(png));
    std::snprintf(input->message, sizeof input->message, "%s", message ? message : "unknown error");
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

void onPngRead(png_structp png, png_bytep out, size_t count) {
    auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
    if (count > input->size - input->position) png_error(png, "the file ends before the image is complete");
    std::memcpy(out, input->data + input->position, count);
    input->position += count;
}

// Reads the header and sets the conversions to 8-bit B, G, R, A. Returns false with the message set.
bool readPngHeader(png_structp png, png_infop info, PngInput* input, uint32_t* width, uint32_t* height) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, input, onPngRead);
    png_set_user_limits(png, Bitmap::MaxSide, Bitmap::MaxSide);
    png_set_chunk_malloc_max(png, 8u << 20);
    png_read_info(png, info);

    const uint32_t w = png_get_image_width(png, info);
    const uint32_t h = png_get_image_height(png, info);
    // Deflate cannot expand data more than about 1032 times: a header promising far more pixels than
    // the file could hold is forged, and is refused before any pixel memory is taken.
    const double rawBytes = static_cast<double>(h) * (static_cast<double>(png_get_rowbytes(png, info)) + 1.0);
    if (rawBytes > static_cast<double>(input->size) * 1032.0 + 65536.0)
        png_error(png, "the image is larger than its data could hold");

    const int depth = png_get_bit_depth(png, info);
    const int type = png_get_color_type(png, info);
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_strip_16(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    // Interlaced rows come pass by pass, each as narrow as its pass: decodePng places them.
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4u) png_error(png, "unsupported pixel layout");
    *width = w;
    *height = h;
    return true;
}

// Empty when every chunk up to IEND fits in the bytes there are, else what does not fit. libpng sizes
// its buffer for some chunks (text) by the declared length before reading a byte of it, so a forged
// length in a file of a few bytes would cost gigabytes: also when the file ends right after that
// length. A tail too short to hold a length and a type is left to libpng.
std::string chunkOverrun(const uint8_t* data, size_t size) {
    size_t at = 8;  // after the signature
    while (size - at >= 8) {
        const uint32_t length = uint32_t{data[at]} << 24 | uint32_t{data[at + 1]} << 16 | uint32_t{data[at + 2]} << 8 |
                                uint32_t{data[at + 3]};
        std::string type(reinterpret_cast<const char*>(data + at + 4), 4);
        for (char& c : type)
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) c = '?';
        const size_t left = size - at - 8;  // after the length and the type
        if (length > left)
            return "chunk '" + type + "' declares " + std::to_string(length) + " bytes, more than the file holds";
        if (left - length < 4) return "the file ends inside chunk '" + type + "'";
        if (type == "IEND") break;
        at += 12 + size_t{length};
    }
    return {};
}

// Appends every row libpng delivers to `packed`, one after the other: for an interlaced image the
// seven passes in turn, each row as wide as its pass. Memory grows with the rows the data really
// holds, whatever the header promised. `scratch` takes a full-width row. False with the message
// set when the data runs out or is corrupt.
bool readPngRows(png_structp png, png_infop info, uint32_t width, uint32_t height, bool interlaced,
                 std::vector<uint32_t>* packed, uint32_t* scratch) {
    if (setjmp(png_jmpbuf(png))) return false;
    for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
        const uint32_t columns = interlaced ? PNG_PASS_COLS(width, pass) : width;
        const uint32_t rows = interlaced ? PNG_PASS_ROWS(height, pass) : height;
        if (columns == 0) continue;  // libpng skips an empty pass
        for (uint32_t y = 0; y < rows; ++y) {
            png_read_row(png, reinterpret_cast<png_bytep>(scratch), nullptr);
            packed->insert(packed->end(), scratch, scratch + columns);
        }
    }
    png_read_end(png, info);
    return true;
}

// The pixels of the seven passes, packed pass after pass, put in their places in the picture.
std::vector<uint32_t> deinterlace(const std::vector<uint32_t>& packed, uint32_t width, uint32_t height) {
    std::vector<uint32_t> picture(static_cast<size_t>(width) * height);
    size_t at = 0;
    for (int pass = 0; pass < 7; ++pass) {
        const uint32_t columns = PNG_PASS_COLS(width, pass);
        if (columns == 0) continue;
        for (uint32_t y = 0; y < PNG_PASS_ROWS(height, pass); ++y) {
            uint32_t* row = picture.data() + static_cast<size_t>(PNG_ROW_FROM_PASS_ROW(y, pass)) * width;
            for (uint32_t x = 0; x < columns; ++x) row[PNG_COL_FROM_PASS_COL(x, pass)] = packed[at++];
        }
    }
    return picture;
}

void decodePng(MemoryStream& stream, const std::string& fileName, int32_t& width, int32_t& height,
               std::vector<uint32_t>& pixels) {
    const std::string what = "Cannot decode PNG image '" + fileName + "': ";
    PngInput input{stream.data() + stream.position(), static_cast<size_t>(stream.size() - stream.position()), 0, {}};
    if (input.size < 8 || png_sig_cmp(input.data, 0, 8) != 0) PRCORE_THROW(what + "not a PNG file");
    if (const std::string overrun = chunkOverrun(input.data, input.size); !overrun.empty()) PRCORE_THROW(what + overrun);

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &input, onPngError, onPngWarning);
    if (!png) PRCORE_THROW(what + "out of memory");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        PRCORE_THROW(what + "out of memory");
    }
    struct Guard {
        png_structp* png;
        png_infop* info;
        ~Guard() { png_destroy_read_struct(png, info, nullptr); }
    } guard{&png, &info};

    uint32_t w = 0, h = 0;
    if (!readPngHeader(png, info, &input, &w, &h)) PRCORE_THROW(what + input.message);
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    // Reserved, not filled: pages that no decoded row reaches are never touched.
    std::vector<uint32_t> decoded;
    decoded.reserve(static_cast<size_t>(w) * h);
    std::vector<uint32_t> scratch(w);
    if (!readPngRows(png, info, w, h, interlaced, &decoded, scratch.data())) PRCORE_THROW(what + input.message);
    if (interlaced) decoded = deinterlace(decoded, w, h);

    stream.seek(stream.position() + static_cast<int32_t>(input.position));
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    pixels = std::move(decoded);
}

bool equalsIgnoringCase(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i]) return false;
    }
    return true;
}

}  // namespace

std::string fileExtension(const std::string& fileName) {
    const size_t slash = fileName.find_last_of("/\\");
    const size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return fileName.substr(dot + 1);
}

void Bitmap::load(MemoryStream& stream, const std::string& fileName) {
    const std::string extension = fileExtension(fileName);
    if (!equalsIgnoringCase(extension, "png"))
        PRCORE_THROW("Cannot find codec for extension: " + extension + " (file '" + fileName + "')");
    int32_t w = 0, h = 0;
    std::vector<uint32_t> decoded;
    decodePng(stream, fileName, w, h, decoded);
    width_ = w;
    height_ = h;
    pixels_ = std::move(decoded);
}

}  // namespace prcore
