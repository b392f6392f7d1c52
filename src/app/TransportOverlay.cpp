#include "app/TransportOverlay.h"

#include <algorithm>

#include "app/Transport.h"
#include "render/BatchRenderer.h"
#include "show/ShowParts.h"

namespace {

int64_t showLengthMs() { return Transport::partStartMs(5); }

void quad(BatchRenderer& r, float left, float top, float right, float bottom) {
    r.begin(PrimitivePolygon);
    r.vertex(left, top, 0);
    r.vertex(right, top, 0);
    r.vertex(right, bottom, 0);
    r.vertex(left, bottom, 0);
    r.end();
}

// A light piece with a dark edge one unit wide, so that it reads on the clouds' white sky too.
void edgedQuad(BatchRenderer& r, float left, float top, float right, float bottom, float light) {
    r.colour(0, 0, 0, 0.85f);
    quad(r, left - 1, top - 1, right + 1, bottom + 1);
    r.colour(light, light, light, 1);
    quad(r, left, top, right, bottom);
}

}  // namespace

TransportOverlay::TransportOverlay(platform::TickSource& realTime) : realTime_(realTime) {}

void TransportOverlay::keyPressed() {
    keyAt_ = realTime_.now();
    keyed_ = true;
}

bool TransportOverlay::timelineDue() {
    // Unsigned difference: right across the counter's wrap.
    if (keyed_ && realTime_.now() - keyAt_ >= ShownForMs) keyed_ = false;
    return keyed_;
}

float TransportOverlay::trackX(int64_t ms) {
    const double at = static_cast<double>(std::clamp<int64_t>(ms, 0, showLengthMs())) / showLengthMs();
    return TrackLeft + static_cast<float>(at) * (TrackRight - TrackLeft);
}

void TransportOverlay::draw(BatchRenderer& r, int64_t positionMs, bool timeline, bool pauseSign) {
    if (!timeline && !pauseSign) return;
    float red, green, blue, alpha;
    r.currentColour(red, green, blue, alpha);
    const bool texturing = r.texturing();
    const bool smooth = r.isSmooth();
    r.setTexturing(false);
    // Smoothing as the parts draw (it also lets the dark band blend over the picture).
    r.setSmooth(true);

    if (timeline) {
        // A dark edge one unit wide, not a band under the track: a band blends several times the
        // pixels, most of the overlay's cost in a large window.
        r.colour(0, 0, 0, 0.85f);
        quad(r, TrackLeft - 1, TrackTop - 1, TrackRight + 1, TrackBottom + 1);
        // Each part in proportion to its length, a gap of two units between neighbours; what has been
        // played is white, the rest grey.
        const float at = trackX(positionMs);
        int64_t start = 0;
        for (int32_t length : partDurations) {
            const float left = trackX(start) + (start > 0 ? 1.0f : 0.0f);
            start += length;
            const float right = trackX(start) - (start < showLengthMs() ? 1.0f : 0.0f);
            // Side by side, not one over the other: each pixel is drawn once.
            if (at > left) {
                r.colour(1, 1, 1, 1);
                quad(r, left, TrackTop, std::min(at, right), TrackBottom);
            }
            if (at < right) {
                r.colour(0.6f, 0.6f, 0.6f, 1);
                quad(r, std::max(at, left), TrackTop, right, TrackBottom);
            }
        }
        // The position: a bar across the track, centred on it.
        edgedQuad(r, at - 1.5f, MarkerTop, at + 1.5f, MarkerBottom, 1.0f);
    }
    if (pauseSign) {
        r.colour(0, 0, 0, 0.6f);
        quad(r, PauseLeft, PauseTop, PauseLeft + PauseSize, PauseTop + PauseSize);
        // Two upright bars, as on any player.
        const float top = PauseTop + 10, bottom = PauseTop + PauseSize - 10;
        edgedQuad(r, PauseLeft + 12, top, PauseLeft + 17, bottom, 0.95f);
        edgedQuad(r, PauseLeft + 23, top, PauseLeft + 28, bottom, 0.95f);
    }

    r.flush();
    r.setSmooth(smooth);
    r.setTexturing(texturing);
    r.colour(red, green, blue, alpha);
}

void OverlayDisplay::present() {
    if (!drawn_) {
        inner_.present();
        return;
    }
    heldTimeline_ = overlay_.timelineDue();
    heldPauseSign_ = transport_.paused();
    TransportOverlay::draw(renderer_, transport_.positionMs(), heldTimeline_, heldPauseSign_);
    inner_.present();
}

void OverlayDisplay::presentHeld() {
    if (!drawn_) {
        inner_.present();
        return;
    }
    const bool timeline = overlay_.timelineDue() && !heldTimeline_;
    const bool pauseSign = transport_.paused() && !heldPauseSign_;
    TransportOverlay::draw(renderer_, transport_.positionMs(), timeline, pauseSign);
    heldTimeline_ = heldTimeline_ || timeline;
    heldPauseSign_ = heldPauseSign_ || pauseSign;
    inner_.present();
}
