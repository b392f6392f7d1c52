// How far the music a listener hears is from where the pictures expect it: one line at each part
// switch and at the end of the show, then the largest and the final difference (syncreport=true).
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

// Where part `index`'s time 0 lies in the soundtrack file; nothing for the lead-in (no music) and
// for indexes outside the show.
std::optional<int32_t> partFileMs(int32_t index);

class SyncReport {
public:
    // What the sound output says at this moment.
    struct Music {
        std::optional<double> heardMs;  // the file time the listener hears; nothing while not playing
        double latencyMs = 0;           // the output's measured latency
        double slewedMs = 0;            // how far the show's clock has been slewed from real time
        int32_t corrections = 0;        // times the music or the pictures were moved forward so far
        double correctedMs = 0;         // by how much in all
    };
    using Listener = std::function<Music()>;

    // One line of the report. The difference is heard minus expected: positive when the music is
    // ahead of the pictures, negative when it is late.
    struct Reading {
        int32_t part = 0;       // 0 to 4; the end line names the part that was playing
        bool end = false;
        uint32_t showMs = 0;    // since the show's first part began (as if it had been played)
        uint32_t partMs = 0;    // since the current part began
        double expectedMs = 0;  // the file time the part's cue offset puts at partMs
        Music music;
        std::optional<int32_t> differenceMs() const;
    };

    // Times are read from platform::tickSource(), the show's own clock.
    explicit SyncReport(Listener listener, std::FILE* out = stderr);

    // Show time 0: part `part` is playing (a later start may have run the ones before it unseen),
    // its time counting from tick `partStartTick` (from now when not given).
    void begin(int32_t part = 0, std::optional<uint32_t> partStartTick = std::nullopt);
    // The schedule has just activated part `index`, whose time 0 is tick `startTick`; indexes past
    // the last part are ignored (the show ends after one more frame, and finish() reports it).
    void partStarted(int32_t index, uint32_t startTick);
    // The show is over: the end line and the summary.
    void finish();

    const std::vector<Reading>& readings() const { return readings_; }

private:
    void measure(bool end);

    Listener listener_;
    std::FILE* out_;
    uint32_t showStart_ = 0;
    uint32_t partStart_ = 0;
    int32_t part_ = 0;
    std::vector<Reading> readings_;
};
