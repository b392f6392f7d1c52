// The README's picture, docs/parts.png: one captured frame of each of the five parts, side by side.
// Writes it from five frames, or checks that the committed picture still shows what they show. Used
// by parts.sh.
//   parts_picture record  PICTURE FRAME1 FRAME2 FRAME3 FRAME4 FRAME5
//   parts_picture compare PICTURE FRAME1 FRAME2 FRAME3 FRAME4 FRAME5
// The frames are PNG files of one size. Comparing reduces each frame and its fifth of the picture to
// the mean colour of each cell of a 16 x 12 grid and allows what the whole show's picture check
// allows: 2 levels a cell. Exit status 0 when they match (or the picture was written), 1 with the
// cells that moved on stderr, 2 on a usage or file problem.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CellSignature.h"
#include "platform/Exception.h"
#include "platform/MemoryStream.h"
#include "platform/PngWriter.h"

namespace {

constexpr int Parts = 5;
constexpr const char* UpdateCommand = "RULO_UPDATE_PICTURES=1 ctest --test-dir build -L picture";
constexpr const char* PartNames[Parts] = {"lead-in", "clouds", "boxes", "tiles", "finale"};

prcore::Bitmap loadPng(const std::string& path) {
    prcore::MemoryStream stream(path.c_str());
    prcore::Bitmap bitmap;
    bitmap.load(stream, path);
    return bitmap;
}

// The frames side by side, as the capture writes pixels: R, G, B, X bytes, top row first.
void record(const std::string& picturePath, const std::vector<prcore::Bitmap>& frames) {
    const int width = frames[0].width(), height = frames[0].height();
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * Parts * height * 4);
    for (int p = 0; p < Parts; ++p)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint32_t argb = frames[p].pixels()[static_cast<size_t>(y) * width + x];
                uint8_t* out = &pixels[(static_cast<size_t>(y) * width * Parts + static_cast<size_t>(p) * width + x) * 4];
                out[0] = static_cast<uint8_t>(argb >> 16);
                out[1] = static_cast<uint8_t>(argb >> 8);
                out[2] = static_cast<uint8_t>(argb);
                out[3] = 255;
            }
    platform::writePng(picturePath, pixels.data(), width * Parts, height);
}

int compare(const std::string& picturePath, const std::vector<prcore::Bitmap>& frames) {
    const prcore::Bitmap picture = loadPng(picturePath);
    const int width = frames[0].width(), height = frames[0].height();
    if (picture.width() != width * Parts || picture.height() != height) {
        std::fprintf(stderr,
                     "parts_picture: %s is %d x %d; five frames of %d x %d side by side make %d x %d.\n"
                     "If the change is intended, write the picture again with\n  %s\nand commit it.\n",
                     picturePath.c_str(), picture.width(), picture.height(), width, height, width * Parts, height,
                     UpdateCommand);
        return 1;
    }
    int movedParts = 0;
    for (int p = 0; p < Parts; ++p) {
        const picture::Signature now = picture::signatureOf(frames[p], 0, width);
        const picture::Signature stored = picture::signatureOf(picture, p * width, width);
        int count = 0, worst = 0;
        std::string cells;
        for (int c = 0; c < picture::Cells; ++c) {
            const int delta = picture::cellDelta(now, stored, c);
            if (delta <= picture::Tolerance) continue;
            worst = std::max(worst, delta);
            if (++count <= 6) {
                char text[96];
                std::snprintf(text, sizeof text, "\n    cell (%d, %d): %02x%02x%02x, in the picture %02x%02x%02x",
                              c % picture::Columns, c / picture::Columns, now[c][0], now[c][1], now[c][2], stored[c][0],
                              stored[c][1], stored[c][2]);
                cells += text;
            }
        }
        if (count == 0) continue;
        ++movedParts;
        std::fprintf(stderr, "parts_picture: part %d (%s): %d cells moved, by up to %d levels%s%s\n", p + 1,
                     PartNames[p], count, worst, cells.c_str(), count > 6 ? "\n    ..." : "");
    }
    if (movedParts == 0) {
        std::printf("parts_picture: %s shows what the build draws (5 parts, within %d levels a cell)\n",
                    picturePath.c_str(), picture::Tolerance);
        return 0;
    }
    std::fprintf(stderr,
                 "parts_picture: %s no longer shows what the build draws.\nIf the change is intended, write it "
                 "again with\n  %s\nand commit it.\n",
                 picturePath.c_str(), UpdateCommand);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool recording = argc == 3 + Parts && std::strcmp(argv[1], "record") == 0;
    if (!recording && !(argc == 3 + Parts && std::strcmp(argv[1], "compare") == 0)) {
        std::fprintf(stderr, "usage: parts_picture record|compare PICTURE FRAME1 FRAME2 FRAME3 FRAME4 FRAME5\n");
        return 2;
    }
    try {
        std::vector<prcore::Bitmap> frames;
        for (int p = 0; p < Parts; ++p) {
            frames.push_back(loadPng(argv[3 + p]));
            if (frames[p].width() != frames[0].width() || frames[p].height() != frames[0].height())
                throw prcore::Exception("", std::string(argv[3 + p]) + " is not the size of the first frame");
        }
        if (!recording) return compare(argv[2], frames);
        record(argv[2], frames);
        std::printf("parts_picture: wrote %s\n", argv[2]);
        return 0;
    } catch (const prcore::Exception& e) {
        std::fprintf(stderr, "parts_picture: %s\n", e.message().c_str());
        return 2;
    }
}
