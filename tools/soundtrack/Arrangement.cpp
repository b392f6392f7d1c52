/*
 * Turns the show's cue tables and a fixed list of timed sections into sound added to a Mix. Both
 * work in file time: the tables are shifted by the start of their part, and each section carries
 * its own tempo grid. The sections are rendered first, with grid hats and backbeat snares dropped
 * near a cue, and the cue hits are then laid on top. The noise voices draw from one shared random
 * generator, so changing their order or number also changes the noise samples of the voices after
 * them.
 */
#include "Arrangement.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Instruments.h"
#include "show/CueTables.h"

namespace synth {

namespace {

// The tables count milliseconds from the start of their part; adding one of these offsets gives
// file time.
constexpr int32_t part2 = cues::cloudsPartFileMs;
constexpr int32_t part3 = cues::boxesPartFileMs;
constexpr int32_t part4 = cues::tilesPartFileMs;
constexpr int32_t part5 = cues::finalePartFileMs;

// ------------------------------------------------------------------ cues

enum class Kind { Blob, Grass, Bar, WallD, WallE, Accent };

struct Cue {
    int32_t ms;
    Kind kind;
};

// Taking the table by array reference lets the compiler deduce N, so the length cannot drift from
// the data. It works for real arrays only, not for pointers.
template <size_t N>
void addTable(std::vector<Cue>& out, const int32_t (&table)[N], int32_t offset, Kind kind) {
    for (int32_t t : table) out.push_back({t + offset, kind});
}

std::vector<Cue> allCues() {
    std::vector<Cue> out;
    addTable(out, cues::blobBeats, part2, Kind::Blob);
    addTable(out, cues::grassHits, part2, Kind::Grass);
    addTable(out, cues::barTimes, part4, Kind::Bar);
    addTable(out, cues::wallDStarts, part4, Kind::WallD);
    addTable(out, cues::wallEMixed, part4, Kind::WallE);
    addTable(out, cues::cloudsPartAccents, part2, Kind::Accent);
    addTable(out, cues::boxesPartAccents, part3, Kind::Accent);
    addTable(out, cues::tilesPartAccents, part4, Kind::Accent);
    addTable(out, cues::finalePartAccents, part5, Kind::Accent);
    // Ties in time are broken by kind because std::sort does not keep the order of equal elements.
    // Two cues that still compare equal are identical, so the result, and with it the order of
    // noise draws in renderCues, is the same on each run.
    std::sort(out.begin(), out.end(), [](const Cue& a, const Cue& b) {
        return a.ms != b.ms ? a.ms < b.ms : static_cast<int>(a.kind) < static_cast<int>(b.kind);
    });
    return out;
}

// Hits closer than this are played as one (placed mid-way, so each cue is within a few ms).
constexpr int32_t clusterMs = 10;

// Walks the sorted list cluster by cluster and plays each kind at most once per cluster. An
// unsorted list would break both the gap test and the midpoint.
void renderCues(Mix& mix, const std::vector<Cue>& cueList, const std::function<void(double)>& progress) {
    // A-minor pentatonic for the sun's sparkle, a wood pair for the bars, three bell pitches.
    constexpr std::array<float, 5> sparkle{81, 84, 86, 88, 91};
    constexpr std::array<float, 3> bellNotes{76, 81, 83};
    // These counters advance once per cluster in which the kind is played, not once per cue, so
    // melodies and left-right alternation follow what is heard.
    size_t blobCount = 0, barCount = 0, wallDCount = 0, wallECount = 0;
    // Far enough in the past that the first accent passes the 1200 ms test and gets the deep
    // impact.
    int32_t lastBoom = -100000;
    size_t i = 0;
    while (i < cueList.size()) {
        // The gap is measured to the previous hit, not to the first, so a chain can grow: cues at
        // 0, 9 and 18 ms form one cluster, placed at (0 + 18) / 2 = 9.
        size_t j = i + 1;
        while (j < cueList.size() && cueList[j].ms - cueList[j - 1].ms < clusterMs) ++j;
        const int32_t at = (cueList[i].ms + cueList[j - 1].ms) / 2;
        const size_t frame = msToFrame(at);
        // Indexed by the value of Kind, so it needs one slot for each enumerator; a new kind means
        // a larger array.
        bool done[6] = {};
        for (size_t k = i; k < j; ++k) {
            const auto kind = cueList[k].kind;
            if (done[static_cast<int>(kind)]) continue;
            done[static_cast<int>(kind)] = true;
            switch (kind) {
            case Kind::Blob:
                blip(mix, frame, midiToHz(sparkle[blobCount % 5]), 0.05f, (blobCount & 1) ? 0.35f : -0.35f);
                ++blobCount;
                break;
            case Kind::Grass:
                snare(mix, frame, 0.32f, 0.1f);
                tick(mix, frame, 0.42f, 0.1f);
                break;
            case Kind::Bar:
                // The pitch goes high, low, low over three bars hits, starting again with each
                // third one.
                wood(mix, frame, (barCount % 3 == 0) ? 960.0f : 720.0f, 0.12f, -0.35f);
                ++barCount;
                break;
            case Kind::WallD:
                bell(mix, frame, midiToHz(bellNotes[wallDCount % 3]), 0.06f, 0.4f);
                ++wallDCount;
                break;
            case Kind::WallE:
                tick(mix, frame, 0.36f, (wallECount & 1) ? 0.5f : -0.5f);
                hat(mix, frame, 0.05f, (wallECount & 1) ? 0.5f : -0.5f, 0.004);
                ++wallECount;
                break;
            case Kind::Accent:
                // A deep impact for a moment that stands alone, a knock inside a run of them,
                // so that quick series of schedule times do not pile up low end.
                if (at - lastBoom > 1200) {
                    // The distance is taken from the last boom, not from the last accent, so a
                    // long run still gets a new impact now and then. Accents at 0, 500, 1000 and
                    // 1500 ms give boom, knock, knock, boom.
                    boom(mix, frame, 0.32f);
                    lastBoom = at;
                } else {
                    wood(mix, frame, 420.0f, 0.16f, 0.0f);
                }
                break;
            }
        }
        i = j;
        // This fires only when a cluster happens to end on a multiple of 256, which a cluster may
        // step over. The call after the loop is what guarantees a final 1.0, also for an empty
        // list.
        if ((i & 255) == 0) progress(static_cast<double>(i) / static_cast<double>(cueList.size()));
    }
    progress(1.0);
}

// ------------------------------------------------------------------ harmony and form

struct Chord {
    int root;                  // MIDI note of the root
    // Phrase::tone and the arpeggio index this array, so four entries must be present. A 14 is the
    // ninth, an octave above the second.
    std::array<int, 4> tones;  // semitones above the root
};

const std::vector<Chord> cloudsChords{{57, {0, 3, 7, 10}}, {53, {0, 4, 7, 11}}, {48, {0, 4, 7, 14}}, {55, {0, 4, 7, 9}}};
const std::vector<Chord> boxesChords{{50, {0, 3, 7, 10}}, {46, {0, 4, 7, 11}}, {53, {0, 4, 7, 11}}, {48, {0, 4, 7, 14}}};
const std::vector<Chord> tilesChords{{57, {0, 3, 7, 10}}, {53, {0, 4, 7, 11}}, {48, {0, 4, 7, 14}}, {55, {0, 4, 7, 9}}};
const std::vector<Chord> climaxChords{{57, {0, 3, 7, 10}}, {55, {0, 4, 7, 14}}, {53, {0, 4, 7, 11}}, {52, {0, 4, 7, 10}}};
const std::vector<Chord> finaleChords{{57, {0, 3, 7, 14}}};

// One bit for each voice, combined with | in form() and tested with & in renderSection. The
// unscoped enum lets the combined value go straight into Section::layers.
enum Layer : unsigned {
    Pad = 1u << 0,
    BassHalf = 1u << 1,
    BassEighth = 1u << 2,
    BassSixteenth = 1u << 3,
    Arp = 1u << 4,
    ArpHigh = 1u << 5,
    KickFour = 1u << 6,
    KickOne = 1u << 7,
    KickHalf = 1u << 8,
    Hats = 1u << 9,
    SnareBackbeat = 1u << 10,
    Lead = 1u << 11,
    Riser = 1u << 12,
};

struct Section {
    // The end is exclusive: a beat exactly on a boundary belongs to the section that starts there
    // and is not played twice.
    int32_t startMs, endMs;  // file time
    // The anchor may lie outside the section, even after it, which gives negative beat numbers.
    // Sections that share an anchor and beat length stay in step across their boundary.
    double anchorMs, beatMs; // the tempo grid: beat k lies at anchorMs + k * beatMs
    // Not owned; it must point to a list that outlives the section, and the list must not be empty
    // because its size is used as a divisor.
    const std::vector<Chord>* chords;
    int beatsPerChord;
    unsigned layers;
    float level;
    float padCutoff;
};

// Cue times (file ms, ascending): grid hats and snares keep out of their way so every cue's edge
// rises out of a quiet top end.
class CueGuard {
public:
    explicit CueGuard(std::vector<int32_t> times) : times_(std::move(times)) {}
    // True when no cue lies from `before` ms ahead of `ms` to `after` ms past it.
    bool clear(double ms, double before, double after) const {
        // One lookup is enough because the times ascend: if the first cue not before the window
        // lies past its end, the later ones do too. For clear(1000, 15, 90) the search starts at
        // 985, and the answer is true if the cue found is later than 1090.
        auto it = std::lower_bound(times_.begin(), times_.end(), static_cast<int32_t>(std::floor(ms - before)));
        return it == times_.end() || *it > ms + after;
    }

private:
    std::vector<int32_t> times_;
};

// Moves a note by octaves into low..low + 11, keeping its pitch name. For example, placeAbove(57,
// 33) goes 57, 45, 33.
int placeAbove(int note, int low) {
    while (note < low) note += 12;
    while (note >= low + 12) note -= 12;
    return note;
}

struct Phrase {
    // Written for a chord of four beats and stretched by renderSection for longer ones. Notes must
    // be in ascending beat order, since the loop stops at the first one past the section end.
    double beat, length;
    // The tone is an index into Chord::tones, not a semitone count; octave 1 is the base register
    // and 2 lies twelve semitones higher.
    int tone, octave;
};
const std::array<std::vector<Phrase>, 4> phrases{{
    {{0, 1.5, 2, 1}, {1.5, 0.5, 3, 1}, {2, 2, 1, 1}},
    {{0, 3, 0, 2}, {3, 1, 3, 1}},
    {{0, 1, 1, 1}, {1, 1, 2, 1}, {2, 2, 3, 1}},
    {{0, 2, 2, 1}, {2, 1, 1, 1}, {3, 1, 0, 1}},
}};

void renderSection(Mix& mix, const Section& s, const CueGuard& guard) {
    const auto frame = [](double ms) { return msToFrame(ms); };
    const auto frames = [](double ms) { return static_cast<size_t>(std::max(0.0, ms) * sampleRate / 1000.0); };
    const double beat = s.beatMs;
    // The small tolerance absorbs rounding when a boundary falls on the grid. A section from 8301
    // to 20301 with its anchor at 301 and a 500 ms beat gets beats 16 to 39; beat 40 is left to
    // the next section.
    const long first = static_cast<long>(std::ceil((s.startMs - s.anchorMs) / beat - 1e-9));
    const long last = static_cast<long>(std::floor((s.endMs - s.anchorMs) / beat - 1e-9));
    const float g = s.level;
    const auto& chords = *s.chords;

    // Pads: one chord per block, starting at the section start even when it falls mid-block.
    if (s.layers & Pad) {
        double t = s.startMs;
        while (t < s.endMs) {
            // After the first pass t sits on a grid line. Without the tolerance, rounding could
            // place it in the block just finished, whose end is t again, and the loop would not
            // advance.
            const long b = static_cast<long>(std::floor((t - s.anchorMs) / beat + 1e-9));
            // The remainder is taken twice because % gives negative results for negative beats.
            // Beat -3 with 8 beats per chord yields (-3 + 8) % 8 = 5, so its block starts at -8;
            // that is block -1, which wraps to the last chord and leads into the first one at beat
            // 0.
            const long blockStartBeat = b - ((b % s.beatsPerChord) + s.beatsPerChord) % s.beatsPerChord;
            const double blockEnd = std::min<double>(s.endMs, s.anchorMs + (blockStartBeat + s.beatsPerChord) * beat);
            const Chord& c = chords[static_cast<size_t>((blockStartBeat / s.beatsPerChord % static_cast<long>(chords.size()) +
                                                         static_cast<long>(chords.size())) % static_cast<long>(chords.size()))];
            for (size_t k = 0; k < 4; ++k) {
                // Folding each tone into one octave from 52 keeps the chords in a narrow register
                // whatever their root. The chord on 57 with tones 0, 3, 7, 10 becomes 57, 60, 52,
                // 55.
                const int note = placeAbove(c.root + c.tones[k], 52);
                padNote(mix, frame(t), frames(blockEnd - t), midiToHz(note), 0.032f * g, -0.45f + 0.3f * static_cast<float>(k),
                        s.padCutoff * 1.6f);
            }
            t = blockEnd;
        }
    }

    if (s.layers & Riser) {
        // The noise stops 300 ms before the section end, leaving a short gap ahead of the next
        // section. A section of 11053 ms gets a rise of 7700 ms that begins 8000 ms before its
        // end.
        const double length = std::min(8000.0, static_cast<double>(s.endMs - s.startMs)) - 300.0;
        riser(mix, frame(s.endMs - 300.0 - length), frames(length), 0.18f * g);
    }

    for (long b = first; b <= last; ++b) {
        const double t = s.anchorMs + b * beat;
        if (t < s.startMs || t >= s.endMs) continue;
        const long inBar = ((b % 4) + 4) % 4;
        const long chordBeat = ((b % s.beatsPerChord) + s.beatsPerChord) % s.beatsPerChord;
        const long chordIndex = ((b - chordBeat) / s.beatsPerChord % static_cast<long>(chords.size()) +
                                 static_cast<long>(chords.size())) % static_cast<long>(chords.size());
        const Chord& c = chords[static_cast<size_t>(chordIndex)];
        const int bass = placeAbove(c.root, 33);

        if (s.layers & KickFour) kick(mix, frame(t), 0.36f * g);
        if ((s.layers & KickOne) && inBar == 0) kick(mix, frame(t), 0.34f * g);
        if ((s.layers & KickHalf) && (inBar == 0 || inBar == 2)) kick(mix, frame(t), 0.35f * g);
        if ((s.layers & SnareBackbeat) && (inBar == 1 || inBar == 3) && guard.clear(t, 15, 90))
            snare(mix, frame(t), 0.26f * g, -0.05f);
        if (s.layers & Hats) {
            // Hats sit on the off-beat, so both the end test and the cue test must use that time
            // rather than the beat's.
            const double off = t + beat / 2;
            if (off < s.endMs && guard.clear(off, 15, 70)) hat(mix, frame(off), 0.09f * g, 0.3f, 0.018);
        }
        if ((s.layers & BassHalf) && (inBar == 0 || inBar == 2))
            bassNote(mix, frame(t), frames(std::min(beat * 1.8, s.endMs - t)), midiToHz(bass), 0.14f * g);
        if (s.layers & BassEighth) {
            // Eight steps cover a bar of four beats, two per beat: the root with octave leaps on
            // steps 2 and 5 and a fifth on step 7 that leads into the next bar.
            constexpr std::array<int, 8> pattern{0, 0, 12, 0, 0, 12, 0, 7};
            for (int e = 0; e < 2; ++e) {
                const double te = t + e * beat / 2;
                if (te >= s.endMs) break;
                bassNote(mix, frame(te), frames(beat * 0.38), midiToHz(bass + pattern[(inBar * 2 + e) % 8]), 0.13f * g);
            }
        }
        if (s.layers & BassSixteenth) {
            for (int e = 0; e < 4; ++e) {
                const double te = t + e * beat / 4;
                if (te >= s.endMs) break;
                bassNote(mix, frame(te), frames(beat * 0.16), midiToHz(bass + (e == 3 ? 12 : 0)), (e == 0 ? 0.14f : 0.1f) * g);
            }
        }
        if (s.layers & (Arp | ArpHigh)) {
            // The figure climbs and falls over two beats of four sixteenths. Step 4 is not a chord
            // tone but the root an octave up, so it must be caught before indexing the four tones.
            constexpr std::array<int, 8> order{0, 1, 2, 3, 4, 3, 2, 1};
            const int base = placeAbove(c.root, 60) + ((s.layers & ArpHigh) ? 12 : 0);
            for (int e = 0; e < 4; ++e) {
                const double te = t + e * beat / 4;
                if (te >= s.endMs) break;
                const int step = order[static_cast<size_t>((inBar * 4 + e) % 8)];
                const int note = base + (step == 4 ? 12 : c.tones[static_cast<size_t>(step)]);
                const float accent = e == 0 ? 1.0f : 0.7f;
                pluck(mix, frame(te), midiToHz(note), 0.08f * accent * g, (e & 1) ? 0.4f : -0.4f, 3000.0f + 1200.0f * accent);
            }
        }
        // The whole phrase is written from the first beat of its chord. A section that starts in
        // the middle of a chord therefore has no lead until the next chord begins.
        if ((s.layers & Lead) && chordBeat == 0) {
            // With 8 beats per chord the scale is 2, so a note written at beat 1.5 sounds on beat
            // 3 and lasts twice as long.
            const double scale = s.beatsPerChord / 4.0;
            const int base = placeAbove(c.root, 62);
            for (const Phrase& p : phrases[static_cast<size_t>(chordIndex % 4)]) {
                const double tn = t + p.beat * scale * beat;
                if (tn >= s.endMs) break;
                // Holding 92 percent of the written length lets the release begin before the next
                // note, and the end of the section caps it.
                const double len = std::min(p.length * scale * beat * 0.92, s.endMs - tn);
                const int note = base + c.tones[static_cast<size_t>(p.tone)] + 12 * (p.octave - 1);
                leadNote(mix, frame(tn), frames(len), midiToHz(note), 0.085f * g, 0.15f);
            }
        }
    }
}

std::vector<Section> form() {
    // The 301 ms shift puts the grid on section starts such as 8301 and 20301, which are 16 and 40
    // beats after the anchor.
    const double cloudsGrid = part2 + 301.0;
    const double boxesGrid = part3;
    const double tilesGrid = part4 + 11.0;
    const double slow = 500.0, fast = 480.0;
    // Spans are given relative to the part. Within a part each one begins where the previous one
    // ends, so moving a boundary means editing both neighbours.
    const auto c = [&](int32_t a, int32_t b) { return std::pair<int32_t, int32_t>(part2 + a, part2 + b); };
    std::vector<Section> out;
    const auto add = [&](std::pair<int32_t, int32_t> span, double anchor, double beat, const std::vector<Chord>& chords, int per,
                         unsigned layers, float level, float cutoff) {
        // Stores the address of the chord list, so callers must pass one of the lists at namespace
        // scope; a temporary would leave a dangling pointer.
        out.push_back({span.first, span.second, anchor, beat, &chords, per, layers, level, cutoff});
    };
    // Before the show's entry point into the file: a slow opening that the show skips.
    add({0, 13379}, cloudsGrid, slow, cloudsChords, 8, Pad, 0.8f, 700.0f);
    add({13379, part2}, cloudsGrid, slow, cloudsChords, 8, Pad | BassHalf | Arp, 0.8f, 900.0f);
    // Clouds: the sun rises over a pad and bass, the beat comes in with the blob's ratchet,
    // a breakdown under the shrinking grass, then the full groove under the swarms.
    add(c(0, 8301), cloudsGrid, slow, cloudsChords, 4, Pad | BassHalf | Arp, 1.0f, 1100.0f);
    add(c(8301, 20301), cloudsGrid, slow, cloudsChords, 4, Pad | BassEighth | Arp | KickFour | Hats, 1.0f, 1300.0f);
    add(c(20301, 29301), cloudsGrid, slow, cloudsChords, 4, Pad | BassHalf | KickOne | Lead, 1.0f, 1000.0f);
    add(c(29301, 32298), cloudsGrid, slow, cloudsChords, 4, Pad | BassEighth | KickFour | Hats | Arp, 1.0f, 1300.0f);
    add(c(32298, 35561), cloudsGrid, slow, cloudsChords, 4, Pad | BassEighth | KickFour | Hats | ArpHigh, 1.0f, 1600.0f);
    add(c(35561, 45301), cloudsGrid, slow, cloudsChords, 4, Pad | BassEighth | KickFour | Hats | Arp | SnareBackbeat | Lead,
        1.0f, 1400.0f);
    add(c(45301, 80301), cloudsGrid, slow, cloudsChords, 4, Pad | BassEighth | KickFour | Hats | Arp | Lead, 1.0f, 1700.0f);
    add(c(80301, 91485), cloudsGrid, slow, cloudsChords, 4, Pad | BassHalf | Arp | KickOne, 0.85f, 1000.0f);
    // Boxes: a faster pulse in D minor; the lights go out, the main box returns, then a long rise.
    const auto b = [&](int32_t a, int32_t e) { return std::pair<int32_t, int32_t>(part3 + a, part3 + e); };
    add(b(0, 8000), boxesGrid, fast, boxesChords, 4, Pad | BassSixteenth | KickFour | Hats | Arp, 1.0f, 1400.0f);
    add(b(8000, 23584), boxesGrid, fast, boxesChords, 4, Pad | BassSixteenth | KickFour | Hats | Arp | Lead, 1.0f, 1800.0f);
    add(b(23584, 25971), boxesGrid, fast, boxesChords, 4, Pad, 1.1f, 2600.0f);
    add(b(25971, 27835), boxesGrid, fast, boxesChords, 4, Pad | BassHalf | KickHalf, 1.0f, 1500.0f);
    add(b(27835, 38888), boxesGrid, fast, boxesChords, 4, Pad | Arp | Riser, 0.9f, 1200.0f);
    // Tiles and ants: from a bare pulse to the long climax, then a wind-down into the finale.
    const auto t = [&](int32_t a, int32_t e) { return std::pair<int32_t, int32_t>(part4 + a, part4 + e); };
    add(t(0, 14000), tilesGrid, fast, tilesChords, 8, BassEighth | KickFour | Arp, 1.0f, 1200.0f);
    add(t(14000, 36519), tilesGrid, fast, tilesChords, 8, Pad | BassEighth | KickFour | Hats | Arp | Lead, 1.0f, 1500.0f);
    add(t(36519, 40077), tilesGrid, fast, tilesChords, 8, Pad | BassHalf, 1.0f, 900.0f);
    add(t(40077, 55000), tilesGrid, fast, tilesChords, 8, Pad | BassSixteenth | KickFour | Arp, 1.0f, 1400.0f);
    add(t(55000, 71323), tilesGrid, fast, climaxChords, 4, Pad | BassEighth | KickFour | ArpHigh | Lead, 1.0f, 1800.0f);
    add(t(71323, 78784), tilesGrid, fast, climaxChords, 4, Pad | BassHalf | KickHalf, 1.0f, 1100.0f);
    add(t(78784, 99823), tilesGrid, fast, climaxChords, 4, Pad | BassEighth | KickFour | Hats | Arp | Lead, 1.0f, 1900.0f);
    add(t(99823, 111000), tilesGrid, fast, climaxChords, 4, Pad | BassEighth | KickFour | ArpHigh | Lead, 1.0f, 2100.0f);
    add(t(111000, 119460), tilesGrid, fast, tilesChords, 8, Pad | BassHalf | Arp, 0.85f, 1000.0f);
    // Finale: the crowd of ants over one held chord that is gone soon after the screen turns black.
    add({part5, part5 + 9473}, part5, fast, finaleChords, 64, Pad | Arp, 0.7f, 900.0f);
    return out;
}

}  // namespace

std::vector<int32_t> cueTimesInFile() {
    std::vector<int32_t> out;
    for (const Cue& c : allCues()) {
        // Comparing with the last kept time is enough because allCues() is sorted. Only equal
        // times are merged; cues a few ms apart stay separate here even if renderCues plays them
        // as one.
        if (out.empty() || out.back() != c.ms) out.push_back(c.ms);
    }
    return out;
}

float masterFade(double fileMs) {
    // The fade starts 700 ms after the last section ends and runs for 1327 ms, so the tail of the
    // held chord is partly heard before it closes.
    const double from = part5 + 9473.0 + 700.0, to = part5 + 11500.0;
    if (fileMs <= from) return 1.0f;
    if (fileMs >= to) return 0.0f;
    const double x = (to - fileMs) / (to - from);
    // Squaring flattens the curve towards silence: halfway through the fade the gain is 0.25.
    return static_cast<float>(x * x);
}

// The mix must be sized beforehand, because the buses ignore frames beyond their length; an empty
// one would drop the sound without any error.
void renderArrangement(Mix& mix, const std::function<void(double)>& progress) {
    const std::vector<Cue> cueList = allCues();
    const CueGuard guard(cueTimesInFile());
    const std::vector<Section> sections = form();
    // Progress: the sections by their length in time, then the cue hits (a fifth of the work).
    double total = 0.0;
    for (const Section& s : sections) total += s.endMs - s.startMs;
    double done = 0.0;
    for (const Section& s : sections) {
        renderSection(mix, s, guard);
        done += s.endMs - s.startMs;
        progress(0.8 * done / total);
    }
    // Maps the cue renderer's own 0..1 onto the last fifth, so the reported value continues from
    // 0.8.
    renderCues(mix, cueList, [&](double f) { progress(0.8 + 0.2 * f); });
}

}  // namespace synth
