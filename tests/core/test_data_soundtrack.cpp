// The generated soundtrack, decoded as the show decodes it (libmpg123, gapless): long enough,
// never clipping, silent at the very end, and with a hit on every cue the show schedules.
#include <gtest/gtest.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "show/CueTables.h"

namespace {

constexpr double rate = 44100.0;

struct Decoded {
    long rate = 0;
    int channels = 0;
    std::vector<float> samples;  // interleaved
    std::string error;
    size_t frames() const { return channels ? samples.size() / static_cast<size_t>(channels) : 0; }
};

Decoded decodeMp3(const std::string& path) {
    Decoded out;
    mpg123_handle* mh = mpg123_new(nullptr, nullptr);
    if (!mh) {
        out.error = "mpg123_new failed";
        return out;
    }
    mpg123_param(mh, MPG123_FLAGS, MPG123_GAPLESS | MPG123_FORCE_FLOAT | MPG123_QUIET, 0.0);
    if (mpg123_open(mh, path.c_str()) != MPG123_OK) {
        out.error = "cannot open " + path + ": " + mpg123_strerror(mh);
        mpg123_delete(mh);
        return out;
    }
    int encoding = 0;
    mpg123_getformat(mh, &out.rate, &out.channels, &encoding);
    std::vector<unsigned char> buffer(1 << 16);
    while (true) {
        size_t got = 0;
        const int rc = mpg123_read(mh, buffer.data(), buffer.size(), &got);
        const float* f = reinterpret_cast<const float*>(buffer.data());
        out.samples.insert(out.samples.end(), f, f + got / sizeof(float));
        if (rc == MPG123_DONE) break;
        if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT) {
            out.error = std::string("decode error: ") + mpg123_strerror(mh);
            break;
        }
    }
    mpg123_close(mh);
    mpg123_delete(mh);
    return out;
}

// Onsets as sudden rises of high-frequency energy: the second difference of the signal weights
// the top of the spectrum, where a hit's edge lives and pads and bass have next to nothing.
// Energy is taken over 1 ms windows every 0.5 ms; an onset is a window at least 8 times louder
// than every window 2.5 to 6 ms before it (far enough back that the encoder's pre-echo, a few ms
// of noise ahead of a sharp attack, counts as part of the rise). Returns times in ms.
std::vector<double> detectOnsets(const std::vector<float>& mono) {
    constexpr size_t hop = 22, width = 44;
    std::vector<double> energy;
    energy.reserve(mono.size() / hop + 1);
    for (size_t start = 2; start + width <= mono.size(); start += hop) {
        double e = 0.0;
        for (size_t i = start; i < start + width; ++i) {
            const double d = mono[i] - 2.0 * mono[i - 1] + mono[i - 2];
            e += d * d;
        }
        energy.push_back(e);
    }
    std::vector<double> onsets;
    size_t quietUntil = 0;
    for (size_t k = 12; k < energy.size(); ++k) {
        if (k < quietUntil) continue;
        const double before = *std::max_element(energy.begin() + static_cast<long>(k - 12), energy.begin() + static_cast<long>(k - 4));
        if (energy[k] > 8.0 * before + 1e-4) {
            onsets.push_back(static_cast<double>(2 + k * hop + width / 2) * 1000.0 / rate);
            quietUntil = k + 6;  // one hit, one onset
        }
    }
    return onsets;
}

std::vector<float> toMono(const Decoded& d) {
    std::vector<float> mono(d.frames());
    for (size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5f * (d.samples[2 * i] + d.samples[2 * i + 1]);
    return mono;
}

double nearestDistance(const std::vector<double>& sorted, double t) {
    auto it = std::lower_bound(sorted.begin(), sorted.end(), t);
    double best = 1e9;
    if (it != sorted.end()) best = *it - t;
    if (it != sorted.begin()) best = std::min(best, t - *(it - 1));
    return best;
}

template <size_t N>
void addCues(std::vector<std::pair<int32_t, std::string>>& out, const int32_t (&table)[N], int32_t offset,
             const char* name) {
    for (size_t i = 0; i < N; ++i) out.push_back({table[i] + offset, std::string(name) + "[" + std::to_string(i) + "]"});
}

std::vector<std::pair<int32_t, std::string>> allCuesInFileTime() {
    std::vector<std::pair<int32_t, std::string>> cues;
    addCues(cues, cues::blobBeats, cues::cloudsPartFileMs, "blobBeats");
    addCues(cues, cues::grassHits, cues::cloudsPartFileMs, "grassHits");
    addCues(cues, cues::barTimes, cues::tilesPartFileMs, "barTimes");
    addCues(cues, cues::wallDStarts, cues::tilesPartFileMs, "wallDStarts");
    addCues(cues, cues::wallEMixed, cues::tilesPartFileMs, "wallEMixed");
    addCues(cues, cues::cloudsPartAccents, cues::cloudsPartFileMs, "cloudsPartAccents");
    addCues(cues, cues::boxesPartAccents, cues::boxesPartFileMs, "boxesPartAccents");
    addCues(cues, cues::tilesPartAccents, cues::tilesPartFileMs, "tilesPartAccents");
    addCues(cues, cues::finalePartAccents, cues::finalePartFileMs, "finalePartAccents");
    return cues;
}

// A quiet bed of sines with clicks at known times, some of them 20 ms apart, as a fixture
// for the detector itself.
std::vector<float> clicksOverPad(const std::vector<double>& clickMs, size_t frames) {
    std::vector<float> s(frames);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double swell = 0.5 + 0.5 * std::sin(2 * M_PI * 0.7 * t);
        s[i] = static_cast<float>(swell * (0.3 * std::sin(2 * M_PI * 220 * t) + 0.2 * std::sin(2 * M_PI * 330 * t) +
                                           0.1 * std::sin(2 * M_PI * 55 * t)));
    }
    uint32_t state = 12345;
    for (double ms : clickMs) {
        const size_t at = static_cast<size_t>(std::lround(ms * rate / 1000.0));
        float env = 0.3f;
        for (size_t i = at; i < at + 300 && i < frames; ++i) {
            state = state * 1664525u + 1013904223u;
            s[i] += env * (static_cast<float>(state >> 8) / 8388608.0f - 1.0f);
            env *= 0.975f;
        }
    }
    return s;
}

}  // namespace

TEST(OnsetDetector, FindsClicksAndNothingInAPad) {
    const std::vector<double> clicks{100.0, 400.0, 420.0, 440.0, 700.0, 713.0, 1500.0};
    const std::vector<double> found = detectOnsets(clicksOverPad(clicks, 88200));
    EXPECT_EQ(found.size(), clicks.size());
    for (double c : clicks) EXPECT_LE(nearestDistance(found, c), 2.0) << "click at " << c;

    EXPECT_TRUE(detectOnsets(clicksOverPad({}, 88200)).empty());
}

class Soundtrack : public ::testing::Test {
protected:
    static void SetUpTestSuite() { decoded = new Decoded(decodeMp3(RULO_BUILD_DIR "/data-src/rulo_p.mp3")); }
    static void TearDownTestSuite() {
        delete decoded;
        decoded = nullptr;
    }
    static Decoded* decoded;
};
Decoded* Soundtrack::decoded = nullptr;

TEST_F(Soundtrack, DecodesAsLongStereoAt44100WithoutClipping) {
    ASSERT_TRUE(decoded->error.empty()) << decoded->error;
    EXPECT_EQ(decoded->rate, 44100);
    ASSERT_EQ(decoded->channels, 2);
    EXPECT_GE(decoded->frames(), static_cast<size_t>(291.0 * rate));
    float peak = 0.0f;
    size_t clipped = 0;
    for (float s : decoded->samples) {
        peak = std::max(peak, std::fabs(s));
        if (std::fabs(s) >= 1.0f) ++clipped;
    }
    EXPECT_EQ(clipped, 0u) << "peak " << peak;
}

TEST_F(Soundtrack, EveryCueHasAnOnsetWithin5Ms) {
    ASSERT_TRUE(decoded->error.empty()) << decoded->error;
    const std::vector<double> onsets = detectOnsets(toMono(*decoded));
    std::vector<std::string> misses;
    for (const auto& [ms, name] : allCuesInFileTime()) {
        const double d = nearestDistance(onsets, ms);
        if (d > 5.0) misses.push_back(name + " at " + std::to_string(ms) + " ms (nearest onset " + std::to_string(d) + " ms away)");
    }
    std::string list;
    for (size_t i = 0; i < misses.size() && i < 20; ++i) list += "\n  " + misses[i];
    EXPECT_TRUE(misses.empty()) << misses.size() << " cues without an onset:" << list;
}

TEST_F(Soundtrack, PlaysMusicThroughEveryPartAndEndsInSilence) {
    ASSERT_TRUE(decoded->error.empty()) << decoded->error;
    const std::vector<float> mono = toMono(*decoded);
    const auto rms = [&](double fromMs, double toMs) {
        const size_t a = static_cast<size_t>(fromMs * rate / 1000.0), b = std::min(mono.size(), static_cast<size_t>(toMs * rate / 1000.0));
        double sum = 0.0;
        for (size_t i = a; i < b; ++i) sum += static_cast<double>(mono[i]) * mono[i];
        return b > a ? std::sqrt(sum / static_cast<double>(b - a)) : 0.0;
    };
    // Every second of the show up to the black screen carries sound (about -40 dBFS or more).
    const double blackScreen = cues::finalePartFileMs + 9473.0;
    for (double t = cues::cloudsPartFileMs; t + 1000.0 <= blackScreen; t += 1000.0)
        EXPECT_GT(rms(t, t + 1000.0), 0.01) << "quiet second at " << t << " ms";
    // The show's last moment, on the black screen, is silent.
    const double showEnd = cues::finalePartFileMs + 12000.0;
    EXPECT_LT(rms(showEnd - 400.0, showEnd), 0.001);
}
