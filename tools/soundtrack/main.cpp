// rulo_synth OUT.mp3: renders the show's original soundtrack and encodes it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "Arrangement.h"
#include "Instruments.h"
#include "Mp3Writer.h"
#include "platform/Random.h"

namespace {

// Prints whole percents on their own lines, so build logs stay readable.
class Progress {
public:
    void report(double fraction) {
        const int percent = std::clamp(static_cast<int>(fraction * 100.0), 0, 100);
        if (percent >= shown_ + 5 || (percent == 100 && shown_ != 100)) {
            shown_ = percent;
            std::printf("soundtrack: %3d%%\n", percent);
            std::fflush(stdout);
        }
    }

private:
    int shown_ = -5;
};

// Look-ahead peak limiter: the gain ramps down ahead of every peak that would pass `ceiling`
// and recovers slowly, so no sample reaches full scale and the transients stay in place.
void limit(std::vector<float>& left, std::vector<float>& right, float ceiling) {
    const size_t n = left.size();
    std::vector<float> gain(n);
    for (size_t i = 0; i < n; ++i) {
        const float peak = std::max(std::fabs(left[i]), std::fabs(right[i]));
        gain[i] = peak > ceiling ? ceiling / peak : 1.0f;
    }
    const float attackStep = 1.0f / 88.0f;       // reach any reduction within 2 ms
    const float releaseStep = 1.0f / 13230.0f;   // recover fully in 300 ms
    for (size_t i = n; i-- > 1;) gain[i - 1] = std::min(gain[i - 1], gain[i] + attackStep);
    for (size_t i = 1; i < n; ++i) gain[i] = std::min(gain[i], gain[i - 1] + releaseStep);
    for (size_t i = 0; i < n; ++i) {
        left[i] *= gain[i];
        right[i] *= gain[i];
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.mp3\n", argv[0]);
        return 2;
    }
    try {
        crt::srand(20240607);
        Progress progress;
        synth::Mix mix;
        const size_t frames = synth::msToFrame(synth::soundtrackLengthMs);
        mix.resize(frames);
        synth::renderArrangement(mix, [&](double f) { progress.report(0.55 * f); });

        synth::Bus master;
        master.resize(frames);
        master.left = mix.dry.left;
        master.right = mix.dry.right;
        synth::applyEcho(mix.echo, mix.reverb, 370.0, 0.38f, 0.6f);
        synth::applyEcho(mix.echo, master, 370.0, 0.38f, 1.0f);
        progress.report(0.6);
        synth::applyReverb(mix.reverb, master, 0.86f, 0.35f, 1.0f);
        progress.report(0.66);

        synth::OnePole dcLeft, dcRight;
        dcLeft.setLowpass(18.0f);
        dcRight.setLowpass(18.0f);
        for (size_t i = 0; i < frames; ++i) {
            master.left[i] = dcLeft.highpass(master.left[i]);
            master.right[i] = dcRight.highpass(master.right[i]);
            const float fade = synth::masterFade(static_cast<double>(i) * 1000.0 / synth::sampleRate);
            master.left[i] *= fade;
            master.right[i] *= fade;
        }
        // Lift the mix to a usual loudness, then limit: the decoded MP3 can overshoot its input
        // by a decibel or so, so the ceiling stays clear of full scale.
        for (size_t i = 0; i < frames; ++i) {
            master.left[i] *= 1.3f;
            master.right[i] *= 1.3f;
        }
        limit(master.left, master.right, 0.79f);
        progress.report(0.7);

        // 224 kbit/s keeps the Windows release zip under 10 MB with the program beside the data.
        synth::writeMp3(argv[1], master.left, master.right, 224, [&](double f) { progress.report(0.7 + 0.3 * f); });
        progress.report(1.0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rulo_synth: %s\n", e.what());
        return 1;
    }
    return 0;
}
