// rulo_pixels: plays the whole show as rulo_bench does (stepped frame clock, no pause, drawn with
// OpenGL) and, for each part's heaviest frame (the most triangle area in window pixels), counts
// where its pixels go: per kind of triangle (sprites, fills, line cores, line fringes) the pixels
// touched, those that cannot change anything (blended at alpha 0), those that change the picture
// and those a later opaque pixel of the frame covers again; and the overdraw over a 4 x 4 grid.
//   rulo_pixels [xres=W yres=H] [fps=N] [until=PART] [dump=PREFIX] [tight=on|off]
// (run where data.rulo is); dump=PREFIX writes both pictures of each frame, PREFIX<part>.census.ppm
// and PREFIX<part>.gl.ppm. As in the show, sprites are cut down to the part of their square that can
// show; tight=off draws their whole squares. The counts come from the frame's primitives rasterised
// again on the CPU; the line "against OpenGL" says how many pixels of that picture differ from what
// llvmpipe drew.
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "DriverStart.h"
#include "PixelCensus.h"
#include "app/FrameLoop.h"
#include "app/Settings.h"
#include "display/WindowDisplay.h"
#include "parts/PartManager.h"
#include "platform/Exception.h"
#include "platform/TickSource.h"
#include "render/BatchRenderer.h"
#include "render/GLBackend.h"
#include "time/Clock.h"

namespace {

// The finale in two, as the bench splits it: its ants, then the plain white and black screens.
constexpr int Segments = 6;
const char* const segmentNames[Segments] = {"lead-in", "clouds", "boxes", "tiles", "finale, ants", "finale, plain"};

struct KeptFrame {
    double area = -1;  // triangle area in window pixels
    uint64_t frame = 0;
    int32_t partMs = 0;
    std::vector<FrameEvent> events;
    std::vector<uint8_t> drawn;  // what OpenGL drew, RGB rows from the top
};

// Sees the frame twice: every primitive as the core places it, and every clear and texture on its
// way to the real backend.
class FrameTap : public PrimitiveWatcher, public RenderBackend {
public:
    explicit FrameTap(std::unique_ptr<RenderBackend> inner) : inner_(std::move(inner)) {}

    void placed(const TriangleBatch& primitive, bool line) override {
        FrameEvent& event = next();
        event.clear = false;
        event.primitive = primitive;
        event.line = line;
        const float across = across_, down = down_;
        const std::vector<uint32_t>& ix = primitive.indices;
        for (size_t t = 0; t + 2 < ix.size(); t += 3) {
            const BatchVertex &a = primitive.vertices[ix[t]], &b = primitive.vertices[ix[t + 1]],
                              &c = primitive.vertices[ix[t + 2]];
            area_ += std::abs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) * 0.5 * across * down;
        }
    }
    void pixelScale(float& across, float& down) override {
        inner_->pixelScale(across, down);
        across_ = across;
        down_ = down;
    }
    void clear(float r, float g, float b) override {
        FrameEvent& event = next();
        event.clear = true;
        event.r = r, event.g = g, event.b = b;
        area_ += 640.0 * 480.0 * across_ * down_;
        inner_->clear(r, g, b);
    }
    int32_t createTexture(const Image& image) override {
        const int32_t name = inner_->createTexture(image);
        if (name >= 0) {
            if (textures_.size() <= static_cast<size_t>(name)) textures_.resize(static_cast<size_t>(name) + 1, nullptr);
            textures_[static_cast<size_t>(name)] = &image;
        }
        return name;
    }
    void draw(const TriangleBatch& batch) override { inner_->draw(batch); }

    // The frame so far, and its area; begin() starts the next one.
    double area() const { return area_; }
    void keep(KeptFrame& into) const { into.events.assign(events_.begin(), events_.begin() + static_cast<long>(used_)); }
    void begin() {
        used_ = 0;
        area_ = 0;
    }
    const std::vector<const Image*>& textures() const { return textures_; }

private:
    FrameEvent& next() {
        if (used_ == events_.size()) events_.emplace_back();
        return events_[used_++];
    }
    std::unique_ptr<RenderBackend> inner_;
    std::vector<FrameEvent> events_;
    size_t used_ = 0;
    double area_ = 0;
    float across_ = 1, down_ = 1;
    std::vector<const Image*> textures_;
};

// Presents through the window; before that keeps the frame when it is its part's heaviest so far,
// with what OpenGL drew of it.
class KeepingDisplay : public driver::ForwardingDisplay {
public:
    KeepingDisplay(Display& inner, FrameTap& tap, int width, int height)
        : ForwardingDisplay(inner), tap_(tap), width_(width), height_(height) {}
    void present() override {
        const uint32_t part = driver::currentSegment();
        const int32_t partMs = Clock::instance().elapsedMs();
        if (part < Segments && tap_.area() > kept[part].area) {
            KeptFrame& k = kept[part];
            k.area = tap_.area();
            k.frame = frames_;
            k.partMs = partMs;
            tap_.keep(k);
            std::vector<uint8_t> rgba(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
            k.drawn.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 3);
            for (int y = 0; y < height_; ++y)
                for (int x = 0; x < width_; ++x)
                    for (int c = 0; c < 3; ++c)
                        k.drawn[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 3 + static_cast<size_t>(c)] =
                            rgba[(static_cast<size_t>(height_ - 1 - y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4 + static_cast<size_t>(c)];
        }
        inner_.present();
        tap_.begin();
        ++frames_;
    }

    KeptFrame kept[Segments];

private:
    FrameTap& tap_;
    int width_, height_;
    uint64_t frames_ = 0;
};

double share(uint64_t part, uint64_t whole) { return whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0; }

void writePpm(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) throw prcore::Exception("rulo_pixels: cannot write " + path);
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    std::fwrite(rgb.data(), 1, rgb.size(), out);
    std::fclose(out);
}

void report(const char* name, const KeptFrame& frame, const std::vector<const Image*>& textures, int width,
            int height, const std::string& dump) {
    const Census census = takeCensus(frame.events, textures, width, height);
    const double pixels = static_cast<double>(width) * static_cast<double>(height);
    uint64_t triangles = 0, touched = 0, changed = 0, hidden = 0, transparent = 0, rejected = 0;
    for (const KindCount& k : census.kinds) {
        triangles += k.triangles;
        touched += k.touched;
        changed += k.changed;
        hidden += k.hidden;
        transparent += k.transparent;
        rejected += k.rejected;
    }
    std::printf("\n%s: heaviest frame %llu (part time %d ms), %dx%d, %llu triangles, %.2f pixels touched a pixel\n", name,
                static_cast<unsigned long long>(frame.frame), frame.partMs, width, height,
                static_cast<unsigned long long>(triangles), static_cast<double>(touched) / pixels);
    std::printf("  %-13s %9s %11s %7s %12s %8s %8s %8s %9s\n", "kind", "triangles", "touched", "share", "alpha 0", "changed",
                "opaque", "hidden", "rejected");
    for (int k = 0; k < PixelKinds; ++k) {
        const KindCount& c = census.kinds[static_cast<size_t>(k)];
        if (!c.triangles) continue;
        std::printf("  %-13s %9llu %11llu %6.1f%% %11.1f%% %7.1f%% %7.1f%% %7.1f%% %8.1f%%\n", kindName(static_cast<PixelKind>(k)),
                    static_cast<unsigned long long>(c.triangles), static_cast<unsigned long long>(c.touched),
                    share(c.touched, touched), share(c.transparent, c.touched), share(c.changed, c.touched),
                    share(c.opaque, c.touched), share(c.hidden, c.touched), share(c.rejected, c.touched));
    }
    std::printf("  %-13s %9llu %11llu %6.1f%% %11.1f%% %7.1f%% %8s %7.1f%% %8.1f%%\n", "all", static_cast<unsigned long long>(triangles),
                static_cast<unsigned long long>(touched), 100.0, share(transparent, touched), share(changed, touched), "",
                share(hidden, touched), share(rejected, touched));
    std::printf("  overdraw by region (fragments touched / changed per pixel), 4 x 4 from the top left:\n");
    for (int y = 0; y < Census::Grid; ++y) {
        std::printf("   ");
        for (int x = 0; x < Census::Grid; ++x) {
            const auto cell = static_cast<size_t>(y * Census::Grid + x);
            const double p = static_cast<double>(census.pixels[cell]);
            std::printf("  %5.2f / %4.2f", static_cast<double>(census.touched[cell]) / p, static_cast<double>(census.changed[cell]) / p);
        }
        std::printf("\n");
    }
    size_t differing = 0;
    int largest = 0;
    for (size_t i = 0; i < census.picture.size(); i += 3) {
        int d = 0;
        for (size_t c = 0; c < 3; ++c) d = std::max(d, std::abs(census.picture[i + c] - frame.drawn[i + c]));
        differing += d > 2;
        largest = std::max(largest, d);
    }
    if (!dump.empty()) {
        writePpm(dump + name + ".census.ppm", census.picture, width, height);
        writePpm(dump + name + ".gl.ppm", frame.drawn, width, height);
    }
    std::printf("  against OpenGL: %zu pixels (%.3f%%) differ by more than 2 levels, by up to %d\n", differing,
                100.0 * static_cast<double>(differing) / pixels, largest);
}

}  // namespace

int main(int argc, char** argv) {
    const Settings settings = driver::commandLine(argc, argv);
    driver::Run run;
    if (!driver::readRun(settings, "rulo_pixels", run)) return 2;
    const int width = run.width, height = run.height, fps = run.fps, untilPart = run.untilPart;
    const std::string dump = settings.getString("dump");
    try {
        platform::FrameRateTickSource ticks(static_cast<uint32_t>(fps));
        WindowDisplay* window = driver::startWindow(run, ticks);
        auto* tap = new FrameTap(std::make_unique<GLBackend>());
        auto* renderer = new BatchRenderer(std::unique_ptr<RenderBackend>(tap));
        renderer->setWatcher(tap);
        renderer->setDepthOrder(true);
        renderer->setTightSprites(!settings.has("tight") || settings.getBool("tight"));
        std::vector<Part*> parts;
        driver::startParts(*window, renderer, parts);
        PartManager& manager = PartManager::instance();
        KeepingDisplay display(*window, *tap, width, height);
        tap->begin();
        for (;;) {
            advanceSchedule(manager);
            if (scheduleIndex >= untilPart) break;
            manager.renderCurrent();
            display.present();
        }
        std::printf("rulo_pixels: %dx%d, %d frames a second of show time; renderer %s\n", width, height, fps,
                    reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
        std::printf("touched: fragments rasterised; alpha 0: blended at alpha 0, which changes nothing; changed: left "
                    "their pixel different; opaque: written over what lay below; hidden: covered again later in the "
                    "frame by an opaque fragment or a clear; rejected: covered later by an opaque primitive, which the "
                    "renderer's depth order rejects before shading\n");
        for (int s = 0; s < Segments; ++s)
            if (display.kept[s].area >= 0) report(segmentNames[s], display.kept[s], tap->textures(), width, height, dump);
        std::fflush(stdout);
    } catch (...) {
        return driver::failed("rulo_pixels");
    }
    std::_Exit(0);
}
