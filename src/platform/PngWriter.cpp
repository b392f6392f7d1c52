#include "platform/PngWriter.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/Exception.h"
#include "platform/FileError.h"

namespace platform {

namespace {

// Plain data only: libpng leaves its routines by longjmp.
struct PngOutput {
    std::FILE* file;
    int error;  // errno of the write that failed; 0 while none has
    char message[256];
};

[[noreturn]] void onPngError(png_structp png, png_const_charp message) {
    auto* output = static_cast<PngOutput*>(png_get_error_ptr(png));
    // libpng's own words for a failed write are "Write Error": the system's reason says more.
    if (output->error != 0)
        std::snprintf(output->message, sizeof output->message, "%s", std::strerror(output->error));
    else
        std::snprintf(output->message, sizeof output->message, "%s", message ? message : "unknown error");
    png_longjmp(png, 1);
}

// Our own output functions, so that the errno of a failed write is kept (a full disk, a file size
// limit) rather than lost behind libpng's message.
void onPngWrite(png_structp png, png_bytep data, size_t length) {
    auto* output = static_cast<PngOutput*>(png_get_io_ptr(png));
    errno = 0;
    if (std::fwrite(data, 1, length, output->file) != length) {
        output->error = errno != 0 ? errno : EIO;
        png_error(png, "write failed");
    }
}

void onPngFlush(png_structp png) {
    auto* output = static_cast<PngOutput*>(png_get_io_ptr(png));
    errno = 0;
    if (std::fflush(output->file) != 0) {
        output->error = errno != 0 ? errno : EIO;
        png_error(png, "write failed");
    }
}

void onPngWarning(png_structp, png_const_charp) {}

bool encode(png_structp png, png_infop info, PngOutput* output, png_bytepp rows, int width, int height) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, output, onPngWrite, onPngFlush);
    // Frames are mostly flat colour: the fastest deflate with no filter is both the quickest and,
    // for such pictures, about as small as any (measured on the show's frames: 5-7 ms for 1024 x 768).
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

void writePng(const std::string& path, const uint8_t* pixels, int width, int height) {
    const std::string what = "Cannot write the PNG file '" + path + "': ";
    if (width <= 0 || height <= 0) PRCORE_THROW(what + "empty picture");
    const std::string partPath = path + ".part";
    std::FILE* file = std::fopen(partPath.c_str(), "wb");
    if (!file) PRCORE_THROW(what + openFailureReason(partPath, errno));
    // From here on every failure takes the unfinished file away with it.
    struct Unfinished {
        std::FILE* file;
        const std::string& path;
        bool renamed = false;
        ~Unfinished() {
            if (file) std::fclose(file);
            if (!renamed) std::remove(path.c_str());
        }
    } unfinished{file, partPath};

    PngOutput output{file, 0, {}};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &output, onPngError, onPngWarning);
    if (!png) PRCORE_THROW(what + "out of memory");
    png_infop info = png_create_info_struct(png);
    struct Guard {
        png_structp* png;
        png_infop* info;
        ~Guard() { png_destroy_write_struct(png, info); }
    } guard{&png, &info};
    if (!info) PRCORE_THROW(what + "out of memory");

    std::vector<png_bytep> rows(static_cast<size_t>(height));
    const size_t stride = static_cast<size_t>(width) * 4;
    for (size_t y = 0; y < rows.size(); ++y) rows[y] = const_cast<png_bytep>(pixels + y * stride);
    if (!encode(png, info, &output, rows.data(), width, height)) PRCORE_THROW(what + output.message);
    // A full disk often shows only when the buffered tail is written.
    errno = 0;
    if (std::fflush(file) != 0 || std::ferror(file)) PRCORE_THROW(what + std::strerror(errno != 0 ? errno : EIO));
    unfinished.file = nullptr;
    if (std::fclose(file) != 0) PRCORE_THROW(what + std::strerror(errno));
    if (std::rename(partPath.c_str(), path.c_str()) != 0) {
        const int error = errno;
#ifdef _WIN32
        // Windows renames onto no existing file: an older frame of the same name goes first.
        if (std::remove(path.c_str()) == 0 && std::rename(partPath.c_str(), path.c_str()) == 0) {
            unfinished.renamed = true;
            return;
        }
#endif
        PRCORE_THROW(what + "cannot rename '" + partPath + "' to it: " + openFailureReason(path, error));
    }
    unfinished.renamed = true;
}

}  // namespace platform
