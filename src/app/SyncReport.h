// How far the music a listener hears is from where the pictures expect it: one line at each part
// switch and at the end of the show, then the largest and the final difference (syncreport=true).
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

class SyncReport {
public:
    // The soundtrack's file time in ms that the listener hears at this moment; nothing while the
    // music is not playing.
    using Listener = std::function<std::optional<double>()>;

    // One line of the report. The difference is heard minus expected: positive when the music is
    // ahead of the pictures, negative when it is late.
    struct Reading {
        int32_t part = 0;       // 0 to 4; the end line names the part that was playing
        bool end = false;
        uint32_t showMs = 0;    // since the show's first part began
        uint32_t partMs = 0;    // since the current part began
        double expectedMs = 0;  // the file time the part's cue offset puts at partMs
        std::optional<double> heardMs;
        int32_t droppedMs = 0;  // show time the switches have dropped since the music began
        std::optional<int32_t> differenceMs() const;
    };

    // Times are read from platform::tickSource(), the show's own clock.
    explicit SyncReport(Listener listener, std::FILE* out = stderr);

    // The first part has just been activated: show time 0.
    void begin();
    // The schedule has just activated part `index`; indexes past the last part are ignored (the
    // show ends after one more frame, and finish() reports it).
    void partStarted(int32_t index);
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
    int32_t droppedMs_ = 0;
    bool musicBegun_ = false;
    std::vector<Reading> readings_;
};
