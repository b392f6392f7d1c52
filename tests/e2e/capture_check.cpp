// Checks what a capture wrote, for the capture end-to-end scripts. Commands:
//   capture_check frame PNG...          prints pixel statistics of each captured frame, one line each
//   capture_check sound WAV DATA FPS    checks audio.wav against the soundtrack decoded from DATA
//   capture_check soundat SOUND DATA    finds where in the soundtrack a recording (a WAV, or the raw
//                                       16-bit stereo of SDL's disk audio) begins, exact to the end
//   capture_check region PNG X Y W H    prints the fraction of black pixels and of distinct colours
//   capture_check same A X Y B X Y W H  compares two W x H regions: differing pixels, largest difference
//   capture_check newcolours A B        counts the pixels of B in colours that A does not have at all
//   capture_check diff DIR_A DIR_B      compares two captures frame by frame: the mean difference of a
//                                       frame (levels of 255 over every channel), its largest pixel
//                                       difference and the pixels that differ at all, and the share of
//                                       pixels off by more than 16
// Exit status 0 when the check passes, 1 with the reason on stderr otherwise.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/Exception.h"
#include "platform/ImageCodec.h"
#include "platform/MemoryStream.h"
#include "platform/SoundStream.h"
#include "resources/Archive.h"
#include "show/ShowParts.h"

namespace {

int failWith(const std::string& why) {
    std::fprintf(stderr, "capture_check: %s\n", why.c_str());
    return 1;
}

// Fractions of the picture in a few colour classes the show's parts are made of, and where the
// greens lie (the grass grows at the bottom: a picture stored upside down shows it at the top).
int frameStats(const char* path) {
    prcore::MemoryStream stream(path);
    prcore::Bitmap bitmap;
    bitmap.load(stream, path);
    const int w = bitmap.width(), h = bitmap.height();
    double white = 0, black = 0, yellow = 0, blue = 0, green = 0, dark = 0, greenTop = 0, greenBottom = 0, greenBlades = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = bitmap.pixels()[static_cast<size_t>(y) * w + x];
            const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            if (r >= 240 && g >= 240 && b >= 240) ++white;
            if (r <= 15 && g <= 15 && b <= 15) ++black;
            if (r <= 100 && g <= 100 && b <= 100) ++dark;
            if (r >= 200 && g >= 200 && b <= 170) ++yellow;
            if (b >= r + 40 && b >= g + 10) ++blue;
            if (g >= r + 40 && g >= b + 40) {
                ++green;
                (y < h / 2 ? greenTop : greenBottom) += 1;
                // Above the ground strip (virtual y 445 and below): grass blades, not the ground.
                if (y >= h * 380 / 480 && y < h * 443 / 480) ++greenBlades;
            }
        }
    const double n = static_cast<double>(w) * h;
    std::printf("%s width=%d height=%d white=%.4f black=%.4f dark=%.4f yellow=%.4f blue=%.4f green=%.4f green_top=%.4f "
                "green_bottom=%.4f green_blades=%.4f\n",
                path, w, h, white / n, black / n, dark / n, yellow / n, blue / n, green / n, greenTop / n, greenBottom / n, greenBlades / n);
    return 0;
}

bool readWav(const char* path, std::vector<int16_t>& samples, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto le32 = [&](size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24; };
    if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVEfmt ", 8) != 0 ||
        std::memcmp(b.data() + 36, "data", 4) != 0) {
        why = std::string(path) + " is not a plain WAV file";
        return false;
    }
    if ((b[20] | b[21] << 8) != 1 || (b[22] | b[23] << 8) != 2 || le32(24) != 44100 || (b[34] | b[35] << 8) != 16) {
        why = std::string(path) + " is not 44.1 kHz 16-bit stereo PCM";
        return false;
    }
    if (le32(40) != b.size() - 44 || le32(4) != b.size() - 8) {
        why = std::string(path) + ": the header's sizes do not match the file (" + std::to_string(le32(40)) + " vs " +
              std::to_string(b.size() - 44) + " bytes of data)";
        return false;
    }
    samples.resize((b.size() - 44) / 2);
    std::memcpy(samples.data(), b.data() + 44, samples.size() * 2);
    return true;
}

// The whole soundtrack, decoded by pulling the mix of a deviceless output.
std::vector<int16_t> decodeSoundtrack(const char* dataFile) {
    Archive archive(dataFile);
    std::unique_ptr<prcore::MemoryStream> bytes(archive.open("rulo_p.mp3"));
    if (!bytes) throw prcore::Exception("", std::string(dataFile) + " holds no rulo_p.mp3");
    platform::SoundStream::initOutputWithoutDevice(platform::SoundStream::Rate);
    std::unique_ptr<platform::SoundStream> stream = platform::SoundStream::createFromMemory(bytes->data(), bytes->size());
    if (!stream) throw prcore::Exception("", "rulo_p.mp3 does not decode");
    const int64_t frames = stream->length() / platform::SoundStream::BytesPerFrame;
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * 2);
    stream->play(true);
    platform::SoundStream::mix(pcm.data(), static_cast<int>(frames));
    return pcm;
}

// audio.wav must be silent until the frame the clouds part began on, then be the soundtrack from
// 29078 ms plus that part's time on that frame, sample for sample, to its end; and it must last
// exactly the frames of the run.
int soundCheck(const char* wavPath, const char* dataFile, int fps) {
    std::vector<int16_t> wav;
    std::string why;
    if (!readWav(wavPath, wav, why)) return failWith(why);
    const std::vector<int16_t> pcm = decodeSoundtrack(dataFile);
    const auto timeOf = [fps](uint64_t k) { return k * 1000 / static_cast<uint64_t>(fps); };
    const auto sampleAt = [](uint64_t ms) { return ms * 441 / 10; };

    // The run's length: a whole number of frames.
    const uint64_t wavFrames = wav.size() / 2;
    uint64_t runFrames = 0;
    while (sampleAt(timeOf(runFrames)) < wavFrames) ++runFrames;
    if (sampleAt(timeOf(runFrames)) != wavFrames)
        return failWith("the sound lasts " + std::to_string(wavFrames) + " samples, not the span of a whole number of frames");
    const int32_t showLength = partDurations[0] + partDurations[1] + partDurations[2] + partDurations[3] + partDurations[4];
    if (timeOf(runFrames) < static_cast<uint64_t>(showLength))
        return failWith("the sound ends at " + std::to_string(timeOf(runFrames)) + " ms, before the end of the show");

    // The music starts where the player seeks: 29078 ms plus the clouds part's time at its first
    // frame (its time began at the lead-in's 6000 ms), in whole samples of single-precision seconds.
    const auto seekSampleAt = [&timeOf](uint64_t k) {
        const auto ms = static_cast<int32_t>(29078 + timeOf(k) - static_cast<uint64_t>(partDurations[0]));
        return static_cast<uint64_t>(std::floor(static_cast<double>(static_cast<float>(ms) * 0.001f) * 44100.0));
    };
    // The lead-in's 6000 ms end on the first frame whose previous frame read 6000 ms or more: try that
    // frame and its neighbours, and say which one matched.
    std::string tried;
    for (uint64_t k = 1; k < runFrames; ++k) {
        if (timeOf(k) + 3 * 1000 / fps < static_cast<uint64_t>(partDurations[0])) continue;
        if (timeOf(k) > static_cast<uint64_t>(partDurations[0]) + 3 * 1000 / fps) break;
        const uint64_t start = sampleAt(timeOf(k));
        bool silentBefore = true;
        for (uint64_t i = 0; i < start * 2 && silentBefore; ++i) silentBefore = wav[i] == 0;
        if (!silentBefore) continue;
        const uint64_t length = wavFrames - start;
        const uint64_t seekSample = seekSampleAt(k);
        uint64_t mismatch = 0, first = UINT64_MAX;
        double energy = 0;
        for (uint64_t i = 0; i < length * 2; ++i) {
            // Frames that overran a part's end can carry the show past the soundtrack's last sample:
            // a stream that has ended is silent.
            const uint64_t at = seekSample * 2 + i;
            const int16_t expected = at < pcm.size() ? pcm[at] : 0;
            energy += static_cast<double>(expected) * expected;
            if (wav[start * 2 + i] != expected) {
                ++mismatch;
                if (first == UINT64_MAX) first = i / 2;
            }
        }
        if (mismatch != 0) {
            char line[200];
            std::snprintf(line, sizeof line, "\n  from frame %llu (%llu ms): %llu samples differ, the first %llu samples in",
                          static_cast<unsigned long long>(k), static_cast<unsigned long long>(timeOf(k)),
                          static_cast<unsigned long long>(mismatch), static_cast<unsigned long long>(first));
            tried += line;
            continue;
        }
        if (energy / static_cast<double>(length * 2) < 100.0) return failWith("the soundtrack is silent where it was compared");
        std::printf("sound: silent until frame %llu (%llu ms), then the soundtrack from sample %llu, exact for %llu samples "
                    "(%.3f s, %.3f s of it past the soundtrack's end); %llu frames in all\n",
                    static_cast<unsigned long long>(k), static_cast<unsigned long long>(timeOf(k)),
                    static_cast<unsigned long long>(seekSample), static_cast<unsigned long long>(length), length / 44100.0,
                    (seekSample + length) * 2 > pcm.size() ? ((seekSample + length) * 2 - pcm.size()) / 2 / 44100.0 : 0.0,
                    static_cast<unsigned long long>(runFrames));
        return 0;
    }
    return failWith("no frame near " + std::to_string(partDurations[0]) +
                    " ms where the sound is silent before and the soundtrack from 29078 ms (and the part's time) after" + tried);
}

// The soundtrack position (in ms, and the sample) where `path` begins: its first 4096 non-silent
// samples are looked up in the soundtrack, then everything from there must match sample for sample
// (the recording may run on into silence past the soundtrack's end).
int soundAt(const char* path, const char* dataFile) {
    std::vector<int16_t> sound;
    std::string why;
    if (!readWav(path, sound, why)) {
        std::ifstream in(path, std::ios::binary);
        std::vector<char> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        sound.resize(b.size() / 4 * 2);
        std::memcpy(sound.data(), b.data(), sound.size() * 2);
    }
    size_t lead = 0;
    while (lead < sound.size() && sound[lead] == 0) ++lead;
    lead -= lead % 2;
    if (sound.size() < lead + 8192) return failWith(std::string(path) + " holds too little sound to place");
    const std::vector<int16_t> pcm = decodeSoundtrack(dataFile);
    for (size_t at = 0; at + 8192 <= pcm.size(); at += 2) {
        if (std::memcmp(&pcm[at], &sound[lead], 8192 * 2) != 0) continue;
        size_t mismatch = 0;
        for (size_t i = lead; i < sound.size(); ++i) {
            const size_t j = at + (i - lead);
            if (sound[i] != (j < pcm.size() ? pcm[j] : 0)) ++mismatch;
        }
        if (mismatch != 0) continue;
        const size_t sample = at / 2 - lead / 2;  // where the recording's first sample lies
        std::printf("soundat: %s begins at soundtrack sample %zu (%.1f ms), exact for %zu samples after %zu silent\n", path,
                    sample, sample / 44.1, (sound.size() - lead) / 2, lead / 2);
        return 0;
    }
    return failWith(std::string(path) + ": its sound is found nowhere in the soundtrack");
}

int regionStats(const char* path, int x0, int y0, int w, int h) {
    prcore::MemoryStream stream(path);
    prcore::Bitmap bitmap;
    bitmap.load(stream, path);
    if (x0 < 0 || y0 < 0 || w <= 0 || h <= 0 || x0 + w > bitmap.width() || y0 + h > bitmap.height())
        return failWith(std::string(path) + ": the region lies outside the picture");
    double black = 0;
    std::vector<uint32_t> colours;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const uint32_t p = bitmap.pixels()[static_cast<size_t>(y) * bitmap.width() + x] & 0xFFFFFF;
            if (((p >> 16) & 255) <= 15 && ((p >> 8) & 255) <= 15 && (p & 255) <= 15) ++black;
            colours.push_back(p);
        }
    std::sort(colours.begin(), colours.end());
    const size_t distinct = static_cast<size_t>(std::unique(colours.begin(), colours.end()) - colours.begin());
    std::printf("%s region=%dx%d+%d+%d black=%.4f colours=%zu\n", path, w, h, x0, y0, black / (static_cast<double>(w) * h),
                distinct);
    return 0;
}

// How far two pixels' red, green and blue lie apart: summed, and the largest of the three.
struct ChannelDifferences {
    int sum = 0;
    int largest = 0;
};
ChannelDifferences channelDifferences(uint32_t p, uint32_t q) {
    ChannelDifferences d;
    for (int shift : {0, 8, 16}) {
        const int one = std::abs(static_cast<int>((p >> shift) & 255) - static_cast<int>((q >> shift) & 255));
        d.sum += one;
        d.largest = std::max(d.largest, one);
    }
    return d;
}

int sameRegion(const char* a, int ax, int ay, const char* b, int bx, int by, int w, int h) {
    prcore::MemoryStream sa(a), sb(b);
    prcore::Bitmap pa, pb;
    pa.load(sa, a);
    pb.load(sb, b);
    if (ax + w > pa.width() || ay + h > pa.height() || bx + w > pb.width() || by + h > pb.height() || ax < 0 || ay < 0 ||
        bx < 0 || by < 0)
        return failWith("a region lies outside its picture");
    size_t differ = 0;
    int largest = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = pa.pixels()[static_cast<size_t>(ay + y) * pa.width() + ax + x];
            const uint32_t q = pb.pixels()[static_cast<size_t>(by + y) * pb.width() + bx + x];
            const int most = channelDifferences(p, q).largest;
            if (most) ++differ;
            largest = std::max(largest, most);
        }
    std::printf("same: %zu of %d pixels differ, by at most %d\n", differ, w * h, largest);
    return 0;
}

// Smoothed edges blend the colours on either side: colours a picture drawn without it lacks.
int newColours(const char* a, const char* b) {
    prcore::MemoryStream sa(a), sb(b);
    prcore::Bitmap pa, pb;
    pa.load(sa, a);
    pb.load(sb, b);
    std::vector<uint32_t> known;
    for (int i = 0; i < pa.width() * pa.height(); ++i) known.push_back(pa.pixels()[i] & 0xFFFFFF);
    std::sort(known.begin(), known.end());
    size_t fresh = 0;
    for (int i = 0; i < pb.width() * pb.height(); ++i)
        if (!std::binary_search(known.begin(), known.end(), pb.pixels()[i] & 0xFFFFFF)) ++fresh;
    std::printf("newcolours: %zu pixels of %s in colours %s lacks\n", fresh, b, a);
    return 0;
}

// Two captures of the same run side by side: how far apart their pictures are, frame by frame.
int diffCaptures(const std::string& a, const std::string& b) {
    size_t frames = 0, worstFrame = 0, framesDiffering = 0, pixelsDiffering = 0;
    double sumMean = 0, worstMean = 0, sumVisible = 0;
    int largest = 0;
    for (;; ++frames) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%06zu.png", frames);
        if (!std::ifstream(a + name) || !std::ifstream(b + name)) break;
        prcore::MemoryStream sa(a + name), sb(b + name);
        prcore::Bitmap pa, pb;
        pa.load(sa, a + name);
        pb.load(sb, b + name);
        if (pa.width() != pb.width() || pa.height() != pb.height()) return failWith(std::string(name + 1) + " differs in size");
        const size_t n = static_cast<size_t>(pa.width()) * pa.height();
        double sum = 0;
        size_t visible = 0, differing = 0;
        int frameLargest = 0;
        for (size_t i = 0; i < n; ++i) {
            const ChannelDifferences d = channelDifferences(pa.pixels()[i], pb.pixels()[i]);
            sum += d.sum;
            const int most = d.largest;
            visible += most > 16;
            differing += most > 0;
            frameLargest = std::max(frameLargest, most);
        }
        largest = std::max(largest, frameLargest);
        framesDiffering += differing > 0;
        pixelsDiffering += differing;
        const double mean = sum / (3.0 * static_cast<double>(n));
        sumMean += mean;
        sumVisible += static_cast<double>(visible) / static_cast<double>(n);
        if (mean > worstMean) worstMean = mean, worstFrame = frames;
        std::printf("diff: frame %zu mean %.3f off-by-16 %.4f differing %zu largest %d\n", frames, mean,
                    static_cast<double>(visible) / static_cast<double>(n), differing, frameLargest);
    }
    if (frames == 0) return failWith("no frame_000000.png in both " + a + " and " + b);
    std::printf("diff: %zu frames, mean difference %.3f (largest frame mean %.3f at frame %zu), largest pixel difference "
                "%d, pixels off by more than 16: %.4f%% on average; %zu frames differ, in %zu pixels in all\n",
                frames, sumMean / static_cast<double>(frames), worstMean, worstFrame, largest,
                100.0 * sumVisible / static_cast<double>(frames), framesDiffering, pixelsDiffering);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc >= 3 && std::strcmp(argv[1], "frame") == 0) {
            for (int i = 2; i < argc; ++i)
                if (frameStats(argv[i]) != 0) return 1;
            return 0;
        }
        if (argc == 5 && std::strcmp(argv[1], "sound") == 0) return soundCheck(argv[2], argv[3], std::atoi(argv[4]));
        if (argc == 4 && std::strcmp(argv[1], "newcolours") == 0) return newColours(argv[2], argv[3]);
        if (argc == 4 && std::strcmp(argv[1], "diff") == 0) return diffCaptures(argv[2], argv[3]);
        if (argc == 4 && std::strcmp(argv[1], "soundat") == 0) return soundAt(argv[2], argv[3]);
        if (argc == 7 && std::strcmp(argv[1], "region") == 0)
            return regionStats(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
        if (argc == 10 && std::strcmp(argv[1], "same") == 0)
            return sameRegion(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), argv[5], std::atoi(argv[6]), std::atoi(argv[7]),
                              std::atoi(argv[8]), std::atoi(argv[9]));
    } catch (const prcore::Exception& e) {
        return failWith(e.message());
    }
    std::fprintf(stderr,
                 "usage: capture_check frame PNG... | sound WAV DATA.rulo FPS | soundat SOUND DATA.rulo | region PNG X Y W H | "
                 "same A.png X Y B.png X Y W H | newcolours A.png B.png | diff DIR_A DIR_B\n");
    return 2;
}
