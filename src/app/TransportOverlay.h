// What the keys did, drawn over the show's picture for a moment: a timeline of the five parts with
// the position on it, and a pause sign while paused. Drawn through the show's renderer; never allocates.
#pragma once
#include <cstdint>

#include "display/Display.h"
#include "platform/TickSource.h"

class BatchRenderer;
class Transport;

class TransportOverlay {
public:
    // How long the timeline stays after a transport key, in ms of real time.
    static constexpr uint32_t ShownForMs = 2000;

    // The track of the parts in the 640 x 480 virtual space, edged in dark so that it reads on white
    // and on black: show time t lies at trackLeft + t / length * trackWidth; the position's marker
    // reaches above and below it. Exposed for tests and the end-to-end check.
    static constexpr float TrackLeft = 24, TrackRight = 616, TrackTop = 457, TrackBottom = 461;
    static constexpr float MarkerTop = 452, MarkerBottom = 468;
    // The pause sign's dark box, above the band's left end.
    static constexpr float PauseLeft = 16, PauseTop = 398, PauseSize = 40;

    // `realTime` is read for the 2 s: a source that a pause does not stop (it must outlive this).
    explicit TransportOverlay(platform::TickSource& realTime);

    // A transport key was pressed: the timeline shows from now for ShownForMs.
    void keyPressed();
    // Whether the last key was pressed less than ShownForMs ago.
    bool timelineDue();

    // The x in virtual units where show time `ms` lies on the track (clamped to the show).
    static float trackX(int64_t ms);

    // Draws over whatever the renderer drew last and flushes; leaves the renderer's colour,
    // texturing and smoothing as they were. `timeline` and `pauseSign` choose the pieces.
    static void draw(BatchRenderer& renderer, int64_t positionMs, bool timeline, bool pauseSign);

private:
    platform::TickSource& realTime_;
    uint32_t keyAt_ = 0;
    bool keyed_ = false;
};

// The display a steered show presents through: a frame the show drew gets the overlay over it as
// the transport stands; a paused one (presentHeld) adds to the held picture only what it lacks. With
// `drawn` false (a host shows the transport itself) it only presents.
class OverlayDisplay : public Display {
public:
    OverlayDisplay(Display& inner, BatchRenderer& renderer, Transport& transport, TransportOverlay& overlay,
                   bool drawn = true)
        : inner_(inner), renderer_(renderer), transport_(transport), overlay_(overlay), drawn_(drawn) {}

    void open() override { inner_.open(); }
    void close() override { inner_.close(); }
    bool closeRequested() override { return inner_.closeRequested(); }
    // After a frame the show drew.
    void present() override;
    // While paused, when the show drew nothing: the held picture again. The pieces it already holds
    // are not drawn twice (their translucent edges would darken), and once drawn the timeline stays until
    // the show draws again: removing it would need the picture under it.
    void presentHeld();
    bool isFullscreen() override { return inner_.isFullscreen(); }
    void setFullscreen(bool fullscreen) override { inner_.setFullscreen(fullscreen); }

private:
    Display& inner_;
    BatchRenderer& renderer_;
    Transport& transport_;
    TransportOverlay& overlay_;
    bool drawn_;
    // What the picture in the back buffer holds of the overlay.
    bool heldTimeline_ = false;
    bool heldPauseSign_ = false;
};
