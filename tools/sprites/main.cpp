// rulo_ants OUTDIR: writes OUTDIR/small_ants/frame1..5.png (16 x 16, for the ants drawn 6 units
// wide) and OUTDIR/test_ants/frame1..5.png (32 x 32, for the finale's larger crowd).
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "AntPainter.h"

// Returns 2 for wrong usage, 1 when a directory or picture cannot be written, and 0 on success.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    try {
        struct Set {
            const char* name;
            int size;
            float legs;
        };
        // The small set needs relatively thicker legs: inside the border they come to 14 * 0.075 =
        // 1.05 pixels, against 30 * 0.045 = 1.35 for the large one.
        for (const Set& set : {Set{"small_ants", 16, 0.075f}, Set{"test_ants", 32, 0.045f}}) {
            const std::filesystem::path dir = std::filesystem::path(argv[1]) / set.name;
            std::filesystem::create_directories(dir);
            for (int frame = 0; frame < 5; ++frame) {
                // Painter frames count from 0 but file names from 1, so frame 4 becomes
                // frame5.png.
                const std::string path = (dir / ("frame" + std::to_string(frame + 1) + ".png")).string();
                sprites::writePng(path, sprites::paintAnt(set.size, frame, 5, set.legs));
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rulo_ants: %s\n", e.what());
        return 1;
    }
    return 0;
}
