// rulo_icon OUTDIR: the program's icon, an ant on the sun, drawn at 16, 32, 48 and 256 pixels:
// OUTDIR/rulo-p-SIZE.png for the Linux desktop entry and OUTDIR/rulo_p.ico (the same pictures as
// PNG entries) for the Windows program's resources.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "../sprites/AntPainter.h"

namespace {

// The sun of the clouds part, and the ant as the show tints it: black.
constexpr uint8_t SunRed = 0xf1, SunGreen = 0xf7, SunBlue = 0x2c;

sprites::Picture paintIcon(int size) {
    sprites::Picture icon;
    icon.width = icon.height = size;
    icon.rgba.assign(static_cast<size_t>(size) * size * 4, 0);
    // The ant fills about two thirds of the sun; its legs thicker at small sizes to stay readable.
    const int antSize = std::max(8, size * 2 / 3);
    const sprites::Picture ant = sprites::paintAnt(antSize, 1, 5, size <= 32 ? 0.09f : 0.05f);
    const int offset = (size - antSize) / 2;
    const float centre = size / 2.0f, radius = size / 2.0f - 0.5f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // The disc's edge anti-aliased over one pixel.
            const float distance = std::hypot(x + 0.5f - centre, y + 0.5f - centre);
            const float disc = std::clamp(radius - distance + 0.5f, 0.0f, 1.0f);
            float antAlpha = 0;
            const int ax = x - offset, ay = y - offset;
            if (ax >= 0 && ay >= 0 && ax < antSize && ay < antSize)
                antAlpha = ant.rgba[(static_cast<size_t>(ay) * antSize + ax) * 4 + 3] / 255.0f;
            // A black ant over the sun: straight alpha of the two layers together.
            const float alpha = antAlpha + disc * (1 - antAlpha);
            uint8_t* out = &icon.rgba[(static_cast<size_t>(y) * size + x) * 4];
            if (alpha <= 0) continue;
            const float sunShare = disc * (1 - antAlpha) / alpha;
            out[0] = static_cast<uint8_t>(std::lround(SunRed * sunShare));
            out[1] = static_cast<uint8_t>(std::lround(SunGreen * sunShare));
            out[2] = static_cast<uint8_t>(std::lround(SunBlue * sunShare));
            out[3] = static_cast<uint8_t>(std::lround(alpha * 255));
        }
    }
    return icon;
}

std::vector<char> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read back " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put16(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
}
void put32(std::string& out, uint32_t value) {
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    try {
        const std::filesystem::path dir = argv[1];
        std::filesystem::create_directories(dir);
        const int sizes[] = {16, 32, 48, 256};
        std::vector<std::vector<char>> pngs;
        for (int size : sizes) {
            const std::filesystem::path path = dir / ("rulo-p-" + std::to_string(size) + ".png");
            sprites::writePng(path.string(), paintIcon(size));
            pngs.push_back(readFile(path));
        }
        // An icon file: its directory, then each picture as a whole PNG file.
        std::string ico;
        put16(ico, 0);
        put16(ico, 1);
        put16(ico, static_cast<unsigned>(pngs.size()));
        uint32_t offset = static_cast<uint32_t>(6 + 16 * pngs.size());
        for (size_t i = 0; i < pngs.size(); ++i) {
            const int size = sizes[i];
            ico += static_cast<char>(size >= 256 ? 0 : size);  // 0 stands for 256
            ico += static_cast<char>(size >= 256 ? 0 : size);
            ico += '\0';  // no palette
            ico += '\0';
            put16(ico, 1);   // planes
            put16(ico, 32);  // bits per pixel
            put32(ico, static_cast<uint32_t>(pngs[i].size()));
            put32(ico, offset);
            offset += static_cast<uint32_t>(pngs[i].size());
        }
        for (const auto& png : pngs) ico.append(png.begin(), png.end());
        const std::filesystem::path icoPath = dir / "rulo_p.ico";
        std::ofstream out(icoPath, std::ios::binary);
        out.write(ico.data(), static_cast<std::streamsize>(ico.size()));
        if (!out.flush()) throw std::runtime_error("cannot write " + icoPath.string());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rulo_icon: %s\n", e.what());
        return 1;
    }
    return 0;
}
