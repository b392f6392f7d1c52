// Frame times of a run per part (bench=true), kept in fixed bins so that a frame never allocates: the
// time between presented frames, each frame's work until it is drawn, and the show's own share of it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "display/Display.h"

class FrameBench {
public:
    static constexpr int Parts = 5;
    // Times are kept to 0.01 ms, up to 2 s; a longer gap (a page in the background) counts as 2 s.
    static constexpr double BinMs = 0.01;
    static constexpr int Bins = 200001;

    struct Figures {
        uint64_t frames = 0;  // frame times counted
        double medianMs = 0;
        double p95Ms = 0;
    };

    // Allocates all its room here, once.
    FrameBench();

    // When a frame began, when its drawing calls were all made (its present began), and when the
    // context had drawn it.
    struct FrameTimes {
        double beganMs = 0, submittedMs = 0, drawnMs = 0;
    };
    enum Measure {
        Between,  // from the frame drawn before; the first frame only starts the count
        Work,     // began to drawn: where frames are paced (a page's animation frames), this, not the
                  // time between frames, says what a frame costs
        Own,      // began to submitted: the show's part of the work, its drawing calls included
    };

    // A frame of part `part` (0 to 4), on any one monotonic clock.
    void frameDone(int part, const FrameTimes& times);
    // Nearest-rank median and 95th percentile of the part's times of that measure.
    Figures figures(int part, Measure measure = Between) const;
    // The report, one line per part:
    // "bench: part P NAME frames N median M ms p95 Q ms work median W ms p95 X ms own median O ms p95 P ms".
    std::string report() const;

private:
    // One histogram of times per part.
    class Times {
    public:
        Times();
        void add(int part, double ms);
        Figures figures(int part) const;

    private:
        std::vector<uint32_t> bins_;  // Parts x Bins
        uint64_t counts_[Parts] = {};
    };

    Times times_[3];
    double lastMs_ = 0;
    bool started_ = false;
};

// The display the frames present through while benching: notes when each present begins.
class BenchDisplay : public Display {
public:
    explicit BenchDisplay(Display& inner) : inner_(inner) {}
    double presentBeganMs() const { return presentBeganMs_; }

    void open() override { inner_.open(); }
    void close() override { inner_.close(); }
    bool closeRequested() override { return inner_.closeRequested(); }
    void present() override;
    bool isFullscreen() override { return inner_.isFullscreen(); }
    void setFullscreen(bool fullscreen) override { inner_.setFullscreen(fullscreen); }

private:
    Display& inner_;
    double presentBeganMs_ = 0;
};
