// Reduces every frame of a capture to its signature (the mean colour of each cell of a 16 x 12 grid)
// and compares the signatures with the stored ones, or records them. Used by picture.sh.
//   picture_check compare SIGNATURES DIR FRAMES P1 P2 P3 P4 P5 FPS [STRAY_PER_MILLE STRAY_LEVELS]
//   picture_check record  SIGNATURES DIR FRAMES P1 P2 P3 P4 P5 FPS
// DIR holds frame_000000.png ... of a capture of FRAMES frames; P1..P5 are the first frames of the
// five parts. Exit status 0 when the pictures match (or were recorded), 1 with the differences on
// stderr otherwise, 2 on a usage or file problem.
// A capture drawn by another rasterizer (a browser's) places some single rows and columns of pixels
// differently where an edge meets a pixel's centre; STRAY_PER_MILLE and STRAY_LEVELS let that many
// cells in a thousand, over the whole run, move past the tolerance, by at most STRAY_LEVELS each.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CellSignature.h"
#include "platform/Exception.h"

namespace {

using picture::Cells;
using picture::Columns;
using picture::Rows;
using picture::Signature;
using picture::Tolerance;
constexpr const char* UpdateCommand = "RULO_UPDATE_PICTURES=1 ctest --test-dir build -L picture";

struct Capture {
    int width = 0;
    int height = 0;
    int fps = 0;
    std::array<int, 5> partStart{};
    std::vector<Signature> frames;
};

std::string framePath(const std::string& dir, int k) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%06d.png", k);
    return dir + name;
}

// One line a frame: the cells row by row as rrggbb, a run of equal cells as rrggbb*N; a frame equal to
// the one before it as "=". Most of the show is drawn on flat backgrounds, so this keeps the file small.
std::string encode(const Signature& s, const Signature* previous) {
    if (previous && *previous == s) return "=";
    std::string line;
    for (int c = 0; c < Cells;) {
        int run = 1;
        while (c + run < Cells && s[c + run] == s[c]) ++run;
        char cell[16];
        std::snprintf(cell, sizeof cell, "%02x%02x%02x", s[c][0], s[c][1], s[c][2]);
        if (!line.empty()) line += ' ';
        line += cell;
        if (run > 1) line += '*' + std::to_string(run);
        c += run;
    }
    return line;
}

bool decode(const std::string& text, const Signature* previous, Signature& s) {
    if (text == "=") {
        if (!previous) return false;
        s = *previous;
        return true;
    }
    std::istringstream in(text);
    int c = 0;
    for (std::string word; in >> word;) {
        unsigned r, g, b;
        int run = 1;
        char star = 0;
        const int n = std::sscanf(word.c_str(), "%2x%2x%2x%c%d", &r, &g, &b, &star, &run);
        if (n != 3 && !(n == 5 && star == '*' && run > 0)) return false;
        if (c + run > Cells) return false;
        for (int i = 0; i < run; ++i, ++c) s[c] = {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
    }
    return c == Cells;
}

bool load(const std::string& path, Capture& stored, std::string& why) {
    std::ifstream in(path);
    if (!in) {
        why = "cannot read " + path;
        return false;
    }
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string key;
        words >> key;
        bool ok = true;
        if (key == "window") {
            ok = static_cast<bool>(words >> stored.width >> stored.height);
        } else if (key == "fps") {
            ok = static_cast<bool>(words >> stored.fps);
        } else if (key == "parts") {
            for (int& p : stored.partStart) ok = ok && static_cast<bool>(words >> p);
        } else if (key == "frame") {
            int k = -1;
            words >> k;
            std::string rest;
            std::getline(words >> std::ws, rest);
            Signature s{};
            ok = k == static_cast<int>(stored.frames.size()) &&
                 decode(rest, stored.frames.empty() ? nullptr : &stored.frames.back(), s);
            if (ok) stored.frames.push_back(s);
        } else {
            ok = false;
        }
        if (!ok) {
            why = path + ":" + std::to_string(lineNumber) + ": cannot read this line";
            return false;
        }
    }
    return true;
}

void save(const std::string& path, const Capture& capture) {
    std::ofstream out(path);
    out << "# The show's pictures, frame by frame: the mean colour (rrggbb) of each cell of a " << Columns << " x " << Rows
        << " grid,\n# row by row from the top left; *N repeats a cell, = repeats the frame before.\n"
        << "# Written by tests/picture/picture.sh; after an intended change of the pictures, run\n#   " << UpdateCommand
        << "\n";
    out << "window " << capture.width << ' ' << capture.height << "\nfps " << capture.fps << "\nparts";
    for (int p : capture.partStart) out << ' ' << p;
    out << '\n';
    for (size_t k = 0; k < capture.frames.size(); ++k)
        out << "frame " << k << ' ' << encode(capture.frames[k], k ? &capture.frames[k - 1] : nullptr) << '\n';
    if (!out.flush()) throw prcore::Exception("", "cannot write " + path);
}

std::string showTime(int k, int fps) {
    const long long ms = static_cast<long long>(k) * 1000 / fps;
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%03lld s", ms / 1000, ms % 1000);
    return text;
}

int partOf(const Capture& capture, int k) {
    int part = 0;
    for (int p = 0; p < 5; ++p)
        if (k >= capture.partStart[p]) part = p;
    return part;
}

// Cells that may move past the tolerance over a whole run, and by how much at most (see the top).
struct StrayAllowance {
    double perMille = 0;
    int levels = 0;
};

// Every frame against its stored signature; the first frames that moved are described cell by cell,
// the rest counted per part.
int compare(const Capture& stored, const Capture& now, const StrayAllowance& allowance) {
    std::vector<std::string> problems;
    if (stored.width != now.width || stored.height != now.height || stored.fps != now.fps)
        problems.push_back("the signatures were taken at " + std::to_string(stored.width) + " x " +
                           std::to_string(stored.height) + " and " + std::to_string(stored.fps) + " fps, this capture at " +
                           std::to_string(now.width) + " x " + std::to_string(now.height) + " and " +
                           std::to_string(now.fps) + " fps");
    for (int p = 0; p < 5; ++p)
        if (stored.partStart[p] != now.partStart[p])
            problems.push_back("part " + std::to_string(p + 1) + " began at frame " + std::to_string(now.partStart[p]) +
                               " (" + showTime(now.partStart[p], now.fps) + "), stored: frame " +
                               std::to_string(stored.partStart[p]));
    if (stored.frames.size() != now.frames.size())
        problems.push_back("the run had " + std::to_string(now.frames.size()) + " frames, stored: " +
                           std::to_string(stored.frames.size()));

    // Problems of the run's shape (size, rate, part starts, length): no allowance covers these.
    const bool shapeMatches = problems.empty();
    std::array<int, 5> moved{};
    int described = 0;
    long strayCells = 0;
    int strayWorst = 0;
    const size_t frames = std::min(stored.frames.size(), now.frames.size());
    for (size_t k = 0; k < frames; ++k) {
        std::string cells;
        int count = 0, worst = 0;
        for (int c = 0; c < Cells; ++c) {
            const int delta = picture::cellDelta(now.frames[k], stored.frames[k], c);
            if (delta <= Tolerance) continue;
            ++strayCells;
            strayWorst = std::max(strayWorst, delta);
            worst = std::max(worst, delta);
            if (++count <= 6) {
                char text[96];
                std::snprintf(text, sizeof text, "\n    cell (%d, %d) [virtual x %d-%d, y %d-%d]: %02x%02x%02x, stored %02x%02x%02x",
                              c % Columns, c / Columns, c % Columns * 640 / Columns, (c % Columns + 1) * 640 / Columns,
                              c / Columns * 480 / Rows, (c / Columns + 1) * 480 / Rows, now.frames[k][c][0],
                              now.frames[k][c][1], now.frames[k][c][2], stored.frames[k][c][0], stored.frames[k][c][1],
                              stored.frames[k][c][2]);
                cells += text;
            }
        }
        if (count == 0) continue;
        const int part = partOf(now, static_cast<int>(k));
        ++moved[part];
        if (++described <= 8) {
            std::string text = "frame " + std::to_string(k) + " (show time " + showTime(static_cast<int>(k), now.fps) +
                               ", part " + std::to_string(part + 1) + " at " +
                               showTime(static_cast<int>(k) - now.partStart[part], now.fps) + "): " +
                               std::to_string(count) + " cells moved, by up to " + std::to_string(worst) + " levels" + cells;
            if (count > 6) text += "\n    ...";
            problems.push_back(text);
        }
    }
    if (described > 8) problems.push_back("... and " + std::to_string(described - 8) + " more frames");
    const long allCells = static_cast<long>(frames) * Cells;
    const double strayPerMille = allCells ? 1000.0 * static_cast<double>(strayCells) / static_cast<double>(allCells) : 0;
    if (allowance.perMille > 0) {
        std::printf("pictures: %ld of %ld cells (%.2f per mille) moved past %d levels, by up to %d; allowed: %.2f per mille, %d levels\n",
                    strayCells, allCells, strayPerMille, Tolerance, strayWorst, allowance.perMille, allowance.levels);
        if (shapeMatches && strayPerMille <= allowance.perMille && strayWorst <= allowance.levels) {
            std::printf("pictures: all %zu frames match their signatures within that allowance\n", now.frames.size());
            return 0;
        }
    }
    if (problems.empty()) {
        std::printf("pictures: all %zu frames match their signatures (within %d levels a cell)\n", now.frames.size(), Tolerance);
        return 0;
    }
    std::fprintf(stderr, "pictures: the show's pictures changed.\n");
    for (const std::string& problem : problems) std::fprintf(stderr, "  %s\n", problem.c_str());
    std::string perPart;
    for (int p = 0; p < 5; ++p)
        perPart += (p ? ", " : "") + std::string("part ") + std::to_string(p + 1) + ": " + std::to_string(moved[p]);
    std::fprintf(stderr, "  frames that moved: %s\n", perPart.c_str());
    std::fprintf(stderr,
                 "If the change is intended, record the new pictures with\n  %s\nand commit "
                 "tests/picture/picture_signatures.txt with it.\n",
                 UpdateCommand);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool comparing = argc >= 2 && std::strcmp(argv[1], "compare") == 0;
    if (!(argc == 11 && (comparing || std::strcmp(argv[1], "record") == 0)) && !(argc == 13 && comparing)) {
        std::fprintf(stderr,
                     "usage: picture_check compare SIGNATURES DIR FRAMES P1 P2 P3 P4 P5 FPS [STRAY_PER_MILLE STRAY_LEVELS]\n"
                     "       picture_check record SIGNATURES DIR FRAMES P1 P2 P3 P4 P5 FPS\n");
        return 2;
    }
    StrayAllowance allowance;
    if (argc == 13) {
        allowance.perMille = std::atof(argv[11]);
        allowance.levels = std::atoi(argv[12]);
        if (!(allowance.perMille > 0) || allowance.levels <= Tolerance) {
            std::fprintf(stderr, "picture_check: STRAY_PER_MILLE must be positive and STRAY_LEVELS above %d\n", Tolerance);
            return 2;
        }
    }
    const std::string signatures = argv[2], dir = argv[3];
    Capture now;
    const int frames = std::atoi(argv[4]);
    for (int p = 0; p < 5; ++p) now.partStart[p] = std::atoi(argv[5 + p]);
    now.fps = std::atoi(argv[10]);
    if (frames <= 0 || now.fps <= 0) {
        std::fprintf(stderr, "picture_check: FRAMES and FPS must be positive\n");
        return 2;
    }
    try {
        for (int k = 0; k < frames; ++k) {
            int width = 0, height = 0;
            now.frames.push_back(picture::signatureOf(framePath(dir, k), width, height));
            if (k == 0) {
                now.width = width;
                now.height = height;
            } else if (width != now.width || height != now.height) {
                throw prcore::Exception("", framePath(dir, k) + " is not the size of the first frame");
            }
        }
        if (std::strcmp(argv[1], "record") == 0) {
            save(signatures, now);
            std::printf("pictures: %d frames recorded in %s\n", frames, signatures.c_str());
            return 0;
        }
        Capture stored;
        std::string why;
        if (!load(signatures, stored, why)) {
            std::fprintf(stderr, "picture_check: %s\nRecord the signatures with\n  %s\n", why.c_str(), UpdateCommand);
            return 2;
        }
        return compare(stored, now, allowance);
    } catch (const prcore::Exception& e) {
        std::fprintf(stderr, "picture_check: %s\n", e.message().c_str());
        return 2;
    }
}
