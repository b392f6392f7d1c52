/*
 * Renders single notes and hits sample by sample into the buses of a Mix, and turns send buses
 * into reverb and echo. Each voice keeps its oscillators, filters and envelopes in local variables
 * and adds to what is already there, so notes may overlap freely; frames past the end of a bus are
 * ignored. The voices with noise share one random generator, which makes their exact samples
 * depend on call order. The two effects read a whole input bus, so they belong after the voices
 * that feed it.
 */
#include "Instruments.h"

#include <algorithm>
#include <array>

namespace synth {

namespace {
constexpr float sr = static_cast<float>(sampleRate);

// Cuts to whole frames: 0.004 s is 176.4 frames and becomes 176.
size_t seconds(double s) { return static_cast<size_t>(s * sampleRate); }
}  // namespace

void tick(Mix& mix, size_t at, float amp, float pan) {
    // Differenced white noise: nearly all of its energy lies above 5 kHz, where the pads and the
    // bass have almost none, so each click stands out even in a dense roll.
    const Pan p(pan);
    const float fall = decayPerSample(0.0009);
    float env = amp;
    float prev = 0.0f;
    // The 8 ms length is almost nine time constants of the decay, so the cut at the end is
    // inaudible.
    const size_t n = seconds(0.008);
    for (size_t i = 0; i < n; ++i) {
        const float w = noise();
        // The difference of two values in -1..1 can reach 2, and the half brings the peak back to
        // the envelope.
        mix.dry.add(at + i, (w - prev) * 0.5f * env, p);
        prev = w;
        env *= fall;
    }
}

void kick(Mix& mix, size_t at, float amp) {
    const Pan centre(0.0f);
    const float ampFall = decayPerSample(0.15);
    const float pitchFall = decayPerSample(0.03);
    float env = amp, sweep = 1.0f, phase = 0.0f;
    const size_t n = seconds(0.7);
    for (size_t i = 0; i < n; ++i) {
        // The pitch falls from 161 Hz towards 46 Hz and is near 88 Hz after 30 ms. The phase is
        // accumulated step by step because the frequency changes with each sample.
        const float hz = 46.0f + 115.0f * sweep;
        phase += hz / sr;
        if (phase >= 1.0f) phase -= 1.0f;
        // A 2 ms fade-in keeps the kick's own start soft; its edge comes from a small tick.
        const float fadeIn = std::min(1.0f, static_cast<float>(i) / 88.0f);
        const float v = std::sin(twoPi * phase) * env * fadeIn;
        // Soft saturation: quiet samples pass almost unchanged, since the two factors cancel,
        // while peaks are held below 1 / 1.4, about 0.71.
        mix.dry.add(at + i, std::tanh(v * 1.4f) / 1.4f, centre);
        env *= ampFall;
        sweep *= pitchFall;
    }
    tick(mix, at, amp * 0.12f, 0.0f);
}

void snare(Mix& mix, size_t at, float amp, float pan) {
    const Pan p(pan);
    Svf low, high;
    // The two filters in series leave a noise band between roughly 350 and 3200 Hz, which keeps
    // the snare apart from the hats above it.
    low.set(3200.0f, 0.7f);
    high.set(350.0f, 0.7f);
    const float toneFall = decayPerSample(0.045);
    const float noiseFall = decayPerSample(0.085);
    float toneEnv = amp * 0.55f, noiseEnv = amp * 0.7f, ph1 = 0.0f, ph2 = 0.0f;
    const size_t n = seconds(0.45);
    for (size_t i = 0; i < n; ++i) {
        ph1 += 188.0f / sr;
        ph2 += 331.0f / sr;
        const float tone = (std::sin(twoPi * ph1) + 0.5f * std::sin(twoPi * ph2)) * toneEnv;
        low.process(noise());
        high.process(low.lp);
        const float v = tone + high.hp * noiseEnv;
        mix.dry.add(at + i, v, p);
        mix.reverb.add(at + i, v * 0.25f, p);
        toneEnv *= toneFall;
        noiseEnv *= noiseFall;
    }
}

void hat(Mix& mix, size_t at, float amp, float pan, double decay) {
    const Pan p(pan);
    Svf f;
    f.set(7500.0f, 0.8f);
    const float fall = decayPerSample(decay);
    float env = amp;
    // Seven time constants bring the envelope below a thousandth of its start. A decay of 0.018 s
    // gives a hat of about 0.126 s.
    const size_t n = seconds(decay * 7.0);
    for (size_t i = 0; i < n; ++i) {
        f.process(noise());
        mix.dry.add(at + i, f.hp * env, p);
        env *= fall;
    }
}

void blip(Mix& mix, size_t at, float hz, float amp, float pan) {
    const Pan p(pan);
    const float fall = decayPerSample(0.07);
    float env = amp, phase = 0.0f;
    const size_t n = seconds(0.45);
    for (size_t i = 0; i < n; ++i) {
        // Starts 4 percent sharp, about two thirds of a semitone, and settles on the pitch with a
        // 10 ms time constant.
        const float bend = 1.0f + 0.04f * std::exp(-static_cast<float>(i) / (0.01f * sr));
        phase += hz * bend / sr;
        if (phase >= 1.0f) phase -= 1.0f;
        const float v = std::sin(twoPi * phase) * env;
        mix.dry.add(at + i, v, p);
        mix.echo.add(at + i, v * 0.35f, p);
        env *= fall;
    }
    // The click has a fixed level, so lowering amp softens the tone but not the attack that marks
    // the cue.
    tick(mix, at, 0.34f, pan);
}

void wood(Mix& mix, size_t at, float hz, float amp, float pan) {
    const Pan p(pan);
    const float fall1 = decayPerSample(0.035);
    const float fall2 = decayPerSample(0.018);
    float e1 = amp, e2 = amp * 0.6f, ph1 = 0.0f, ph2 = 0.0f;
    const size_t n = seconds(0.25);
    for (size_t i = 0; i < n; ++i) {
        ph1 += hz / sr;
        // The second partial is no whole multiple of the first and dies about twice as fast, which
        // gives a struck, woody sound rather than a clear note.
        ph2 += hz * 1.593f / sr;
        if (ph1 >= 1.0f) ph1 -= 1.0f;
        if (ph2 >= 1.0f) ph2 -= 1.0f;
        const float v = std::sin(twoPi * ph1) * e1 + std::sin(twoPi * ph2) * e2;
        mix.dry.add(at + i, v, p);
        mix.reverb.add(at + i, v * 0.15f, p);
        e1 *= fall1;
        e2 *= fall2;
    }
    tick(mix, at, 0.28f, pan);
}

void bell(Mix& mix, size_t at, float hz, float amp, float pan) {
    const Pan p(pan);
    const float fall = decayPerSample(0.16);
    const float indexFall = decayPerSample(0.05);
    float env = amp, index = 1.3f, pc = 0.0f, pm = 0.0f;
    const size_t n = seconds(1.0);
    for (size_t i = 0; i < n; ++i) {
        pm += hz * 1.414f / sr;
        if (pm >= 1.0f) pm -= 1.0f;
        pc += hz / sr;
        if (pc >= 1.0f) pc -= 1.0f;
        // Frequency modulation: the 1.414 ratio gives inharmonic overtones, and their strength
        // follows index. As index fades faster than the loudness, a bright strike turns into a
        // nearly pure tone.
        const float v = std::sin(twoPi * pc + index * std::sin(twoPi * pm)) * env;
        mix.dry.add(at + i, v, p);
        mix.reverb.add(at + i, v * 0.3f, p);
        env *= fall;
        index *= indexFall;
    }
    tick(mix, at, 0.28f, pan);
}

void boom(Mix& mix, size_t at, float amp) {
    const Pan centre(0.0f);
    Svf a, b;
    a.set(1600.0f, 0.7f);
    b.set(1600.0f, 0.7f);
    const float ampFall = decayPerSample(0.5);
    const float pitchFall = decayPerSample(0.06);
    const float splashFall = decayPerSample(0.3);
    float env = amp, sweep = 1.0f, phase = 0.0f, splash = amp * 0.8f;
    const size_t n = seconds(2.5);
    for (size_t i = 0; i < n; ++i) {
        phase += (38.0f + 70.0f * sweep) / sr;
        if (phase >= 1.0f) phase -= 1.0f;
        const float fadeIn = std::min(1.0f, static_cast<float>(i) / 88.0f);
        a.process(noise());
        // Running the noise through a second identical lowpass doubles the slope, so the splash
        // stays dark.
        b.process(a.lp);
        const float low = std::sin(twoPi * phase) * env * fadeIn;
        const float dark = b.lp * splash;
        mix.dry.add(at + i, low + dark, centre);
        // The reverb gets most of the noise but only a tenth of the low sine, so the tail does not
        // fill up with bass.
        mix.reverb.add(at + i, dark * 0.8f + low * 0.1f, centre);
        env *= ampFall;
        sweep *= pitchFall;
        splash *= splashFall;
    }
    tick(mix, at, amp * 0.9f, 0.0f);
}

void padNote(Mix& mix, size_t at, size_t length, float hz, float amp, float pan, float cutoff) {
    // The attack is taken out of length, so the release starts when length is over and rings 1.6 s
    // into the next chord. For notes shorter than 0.7 s the hold is zero, but the attack still
    // runs in full.
    const Ahr env{seconds(0.7), length > seconds(0.7) ? length - seconds(0.7) : 0, seconds(1.6)};
    // The outer oscillators are about seven cents below and above the middle one, and the slow
    // beating between them widens the sound.
    constexpr std::array<float, 3> detune{0.9960f, 1.0f, 1.0041f};
    constexpr std::array<float, 3> spread{-0.7f, 0.0f, 0.7f};
    std::array<SawOsc, 3> osc;
    std::array<Svf, 3> filter;
    // The clamp matters for the outer pads: 0.45 + 0.7 would be 1.15, and beyond 1 the left gain
    // turns negative.
    std::array<Pan, 3> pans{Pan(std::clamp(pan + spread[0], -1.0f, 1.0f)), Pan(pan),
                            Pan(std::clamp(pan + spread[2], -1.0f, 1.0f))};
    // Start phases differ per voice so that chords do not begin with one hard edge.
    for (size_t v = 0; v < 3; ++v) osc[v].phase = 0.17f + 0.29f * static_cast<float>(v);
    const size_t n = env.length();
    for (size_t i = 0; i < n; ++i) {
        // Coefficients are refreshed every 32 frames to save the costly tangent. Frame 0 is
        // included, which is essential because an Svf that was never set has zero coefficients and
        // a silent lowpass.
        if ((i & 31) == 0) {
            const float t = static_cast<float>(i) / sr;
            // Adding hz to the sine's phase puts the notes of a chord at different points of the
            // slow sweep, so they do not open and close together.
            const float sweep = cutoff * (1.0f + 0.35f * std::sin(twoPi * 0.11f * t + hz * 0.01f));
            for (auto& f : filter) f.set(sweep, 0.9f);
        }
        const float e = env.at(i) * amp;
        for (size_t v = 0; v < 3; ++v) {
            filter[v].process(osc[v].next(hz * detune[v] / sr));
            const float s = filter[v].lp * e;
            mix.dry.add(at + i, s, pans[v]);
            mix.reverb.add(at + i, s * 0.4f, pans[v]);
        }
    }
}

void bassNote(Mix& mix, size_t at, size_t length, float hz, float amp) {
    const Pan centre(0.0f);
    // Here length is the hold alone; attack and release come on top, so the note lasts about 54 ms
    // longer than asked.
    const Ahr env{seconds(0.004), length, seconds(0.05)};
    SawOsc saw;
    Svf f;
    float sub = 0.0f;
    const float fall = decayPerSample(0.09);
    float sweep = 1.0f;
    const size_t n = env.length();
    for (size_t i = 0; i < n; ++i) {
        // The cutoff drops from 1270 Hz towards 170 Hz, giving each note a short bite before it
        // turns round.
        if ((i & 15) == 0) f.set(170.0f + 1100.0f * sweep, 1.3f);
        sweep *= fall;
        f.process(saw.next(hz / sr));
        // This sine runs at the note's own pitch, not an octave below. It keeps the fundamental
        // solid while the filter closes on the saw.
        sub += hz / sr;
        if (sub >= 1.0f) sub -= 1.0f;
        const float v = (f.lp * 0.8f + std::sin(twoPi * sub) * 0.25f) * env.at(i) * amp;
        mix.dry.add(at + i, v, centre);
    }
}

void pluck(Mix& mix, size_t at, float hz, float amp, float pan, float brightness) {
    const Pan p(pan);
    PulseOsc osc;
    Svf f;
    const float fall = decayPerSample(0.16);
    const float sweepFall = decayPerSample(0.07);
    float env = amp, sweep = 1.0f;
    const size_t n = seconds(0.9);
    for (size_t i = 0; i < n; ++i) {
        // With a brightness of 4200 the cutoff starts at 4450 Hz and falls towards 250 Hz, so
        // louder plucks that are passed a higher value also sound brighter.
        if ((i & 15) == 0) f.set(250.0f + brightness * sweep, 1.6f);
        sweep *= sweepFall;
        const float fadeIn = std::min(1.0f, static_cast<float>(i) / 132.0f);
        f.process(osc.next(hz / sr, 0.3f));
        const float v = f.lp * env * fadeIn;
        mix.dry.add(at + i, v, p);
        mix.echo.add(at + i, v * 0.4f, p);
        mix.reverb.add(at + i, v * 0.2f, p);
        env *= fall;
    }
}

void leadNote(Mix& mix, size_t at, size_t length, float hz, float amp, float pan) {
    const Pan p(pan);
    const Ahr env{seconds(0.03), length, seconds(0.35)};
    SawOsc saw;
    Svf f;
    f.set(3200.0f, 0.8f);
    float phase = 0.0f;
    const size_t n = env.length();
    for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / sr;
        // Vibrato waits 0.25 s and then grows for a third of a second to 0.6 percent, about ten
        // cents. Short notes therefore stay straight.
        const float depth = t < 0.25f ? 0.0f : std::min(1.0f, (t - 0.25f) * 3.0f) * 0.006f;
        const float f0 = hz * (1.0f + depth * std::sin(twoPi * 5.2f * t));
        phase += f0 / sr;
        if (phase >= 1.0f) phase -= 1.0f;
        // The saw gets the same modulated frequency as the sine; using plain hz here would let the
        // two drift apart.
        f.process(saw.next(f0 / sr));
        const float v = (std::sin(twoPi * phase) * 0.8f + f.lp * 0.35f) * env.at(i) * amp;
        mix.dry.add(at + i, v, p);
        mix.echo.add(at + i, v * 0.35f, p);
        mix.reverb.add(at + i, v * 0.35f, p);
    }
}

void riser(Mix& mix, size_t at, size_t length, float amp) {
    Svf f;
    const Pan centre(0.0f);
    for (size_t i = 0; i < length; ++i) {
        const float x = static_cast<float>(i) / static_cast<float>(length);
        // An exponential sweep from 300 to 4800 Hz covers four octaves at an even pace: halfway it
        // stands at 1200 Hz.
        if ((i & 31) == 0) f.set(300.0f * std::pow(16.0f, x), 2.5f);
        f.process(noise());
        // The level is highest at the end because of x * x, so the last 50 ms are faded to avoid a
        // click. A length of zero never enters the loop, which also keeps the division above from
        // being reached.
        const float fadeOut = std::min(1.0f, static_cast<float>(length - i) / (0.05f * sr));
        const float v = f.bp * amp * x * x * fadeOut;
        mix.dry.add(at + i, v, centre);
        mix.reverb.add(at + i, v * 0.5f, centre);
    }
}

namespace {

struct Comb {
    std::vector<float> buf;
    size_t pos = 0;
    float store = 0.0f;
    explicit Comb(size_t n) : buf(n, 0.0f) {}
    float process(float x, float feedback, float damp) {
        // Reading before writing makes the delay exactly the buffer length, which must be at least
        // 1.
        const float out = buf[pos];
        // A lowpass inside the loop, so each pass loses more treble and a higher damp gives a
        // darker tail. With damp in 0..1 the loop dies out as long as feedback stays below 1.
        store = out * (1.0f - damp) + store * damp;
        buf[pos] = x + store * feedback;
        if (++pos == buf.size()) pos = 0;
        return out;
    }
};

struct Allpass {
    std::vector<float> buf;
    size_t pos = 0;
    explicit Allpass(size_t n) : buf(n, 0.0f) {}
    float process(float x) {
        const float b = buf[pos];
        buf[pos] = x + b * 0.5f;
        if (++pos == buf.size()) pos = 0;
        return b - x;
    }
};

}  // namespace

void applyReverb(const Bus& in, Bus& out, float roomSize, float damping, float wet) {
    // A Schroeder-Moorer network: eight damped combs in parallel, four allpasses in series, the
    // right channel slightly longer than the left for width.
    constexpr std::array<size_t, 8> combLengths{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    constexpr std::array<size_t, 4> allpassLengths{556, 441, 341, 225};
    constexpr size_t stereoSpread = 23;
    for (int ch = 0; ch < 2; ++ch) {
        std::vector<Comb> combs;
        std::vector<Allpass> passes;
        // Each channel gets its own fresh network, so no sound crosses between left and right
        // here.
        for (size_t n : combLengths) combs.emplace_back(n + (ch ? stereoSpread : 0));
        for (size_t n : allpassLengths) passes.emplace_back(n + (ch ? stereoSpread : 0));
        const std::vector<float>& src = ch ? in.right : in.left;
        std::vector<float>& dst = ch ? out.right : out.left;
        for (size_t i = 0; i < src.size(); ++i) {
            // Scales down for the build-up in the combs. With a roomSize of 0.8 a steady input
            // grows by 1 / (1 - 0.8) = 5 in each, 40 over the eight, and 0.015 brings that to 0.6.
            const float x = src[i] * 0.015f;
            float acc = 0.0f;
            for (auto& c : combs) acc += c.process(x, roomSize, damping);
            for (auto& a : passes) acc = a.process(acc);
            // Adds to the output without a bounds check, so out must be at least as long as in.
            dst[i] += acc * wet;
        }
    }
}

void applyEcho(const Bus& in, Bus& out, double delayMs, float feedback, float wet) {
    // Ping-pong: each repeat crosses to the other side and loses some top end.
    const size_t d = msToFrame(delayMs);
    std::vector<float> lineL(d, 0.0f), lineR(d, 0.0f);
    OnePole toneL, toneR;
    toneL.setLowpass(3000.0f);
    toneR.setLowpass(3000.0f);
    size_t pos = 0;
    for (size_t i = 0; i < in.frames(); ++i) {
        // Both outputs are read before either line is written, since each line takes the other's
        // old sample.
        const float outL = lineL[pos];
        const float outR = lineR[pos];
        // New sound enters the left line only, as a 70 to 30 blend of both sides. A click is heard
        // on the left after one delay, on the right after two, scaled by feedback, and on the left
        // again after three, scaled by feedback squared.
        lineL[pos] = toneL.lowpass(in.left[i] * 0.7f + in.right[i] * 0.3f + outR * feedback);
        lineR[pos] = toneR.lowpass(outL * feedback);
        if (++pos == d) pos = 0;
        out.left[i] += outL * wet;
        out.right[i] += outR * wet;
    }
}

}  // namespace synth
