// The clouds part played frame by frame on a stepped clock in a real GL window, with the generated
// data and a silent audio driver: what its schedule shows at chosen moments, read back as pixels.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/Random.h"
#include "platform/TickSource.h"
#include "render/BatchRenderer.h"
#include "render/GLRenderer.h"
#include "render/GradientPanel.h"
#include "render/GrassField.h"
#include "render/RingBlob.h"
#include "render/Tessellator.h"
#include "resources/AudioPlayer.h"
#include "resources/MeshAnimation.h"
#include "show/CloudsPart.h"
#include "render/FlowerBed.h"
#include "show/CueTables.h"
#include "show/BlobConductor.h"
#include "show/WingedSwarm.h"
#include "support/RecordingBackend.h"
#include "support/ShowDataTest.h"
#include "time/Clock.h"

namespace {

using testgl::Rgba;

bool white(const Rgba& p) { return p.r > 250 && p.g > 250 && p.b > 250; }
// The panel's blue over white: blue clearly above red.
bool bluish(const Rgba& p) { return p.b > p.r + 25 && p.r < 230; }
bool grassGreen(const Rgba& p) { return p.g > p.r + 40 && p.g > p.b + 40; }
bool blobYellow(const Rgba& p) { return p.r > 220 && p.g > 220 && p.b < 80; }

::testing::AssertionResult pixelIs(bool (*test)(const Rgba&), const char* what, float x, float y) {
    const Rgba p = testgl::pixelAtVirtual(x, y);
    if (test(p)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") = (" << int(p.r) << ", " << int(p.g)
                                         << ", " << int(p.b) << ") is not " << what;
}
#define EXPECT_PIXEL(test, x, y) EXPECT_TRUE(pixelIs(test, #test, x, y))

// The whole back buffer, to count pixels in a virtual-space rectangle.
class Frame {
public:
    Frame() {
        platform::drawableSize(width_, height_);
        pixels_.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_));
        glFinish();
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
    }
    Rgba at(int x, int y) const { return pixels_[static_cast<size_t>((height_ - 1 - y) * width_ + x)]; }
    int count(bool (*test)(const Rgba&), float x0, float y0, float x1, float y1) const {
        int n = 0;
        for (int y = static_cast<int>(y0 * height_ / 480); y < static_cast<int>(y1 * height_ / 480); ++y)
            for (int x = static_cast<int>(x0 * width_ / 640); x < static_cast<int>(x1 * width_ / 640); ++x)
                n += test(at(x, y)) ? 1 : 0;
        return n;
    }
    // Pixels of the rectangle that differ from the row's colour at reference column `refX`: the
    // panel is uniform along a row, so these are what is drawn over it.
    int differingFromRow(float refX, float x0, float y0, float x1, float y1) const {
        int n = 0;
        for (int y = static_cast<int>(y0 * height_ / 480); y < static_cast<int>(y1 * height_ / 480); ++y) {
            const Rgba ref = at(static_cast<int>(refX * width_ / 640), y);
            for (int x = static_cast<int>(x0 * width_ / 640); x < static_cast<int>(x1 * width_ / 640); ++x) {
                const Rgba p = at(x, y);
                n += std::abs(p.r - ref.r) > 30 || std::abs(p.g - ref.g) > 30 || std::abs(p.b - ref.b) > 30 ? 1 : 0;
            }
        }
        return n;
    }

private:
    int width_ = 0, height_ = 0;
    std::vector<Rgba> pixels_;
};

// A dark pixel (the wings' black stroke) within a few pixels of a virtual-space point.
bool darkNear(Point2 at) {
    const Frame frame;
    return frame.count([](const Rgba& p) { return p.r < 70 && p.g < 70 && p.b < 70; }, at.x - 5, at.y - 5,
                       at.x + 6, at.y + 6) > 0;
}

class CloudsPartTest : public testgl::ShowDataTest {
protected:
    void SetUp() override {
        ShowDataTest::SetUp();
        if (HasFatalFailure()) return;
        tessInit();
        ticks.set(7000);
        // As in the show: the part is built while the clock still reads 0.
        Clock::instance().restart();
        part.initialise();
        part.activate();
    }

    // One frame at part time `ms`.
    void frameAt(int32_t ms) {
        ticks.advance(static_cast<uint32_t>(ms - now));
        now = ms;
        part.renderFrame();
        renderer.flush();
    }
    // Frames `step` ms apart until the part's clock reads `ms`.
    void runTo(int32_t ms, int32_t step = 100) {
        while (now < ms) frameAt(ms - now < step ? ms : now + step);
    }

    GLRenderer renderer{640, 480};
    CloudsPart part{&renderer};
    int32_t now = 0;
};

TEST_F(CloudsPartTest, PlaysItsScheduleOnWhiteWithMusic) {
    EXPECT_TRUE(AudioPlayer::instance().isPlaying("rulo_p.mp3")) << "activation starts the music";

    // The first frame is already white: the schedule turns the background white at 0 ms.
    frameAt(0);
    for (auto [x, y] : {std::pair{5.0f, 5.0f}, {320.0f, 240.0f}, {630.0f, 470.0f}, {100.0f, 455.0f}})
        EXPECT_PIXEL(white, x, y);

    // The panel fades in from 301 ms behind the blob, which the conductor has put on its arc.
    runTo(5000);
    EXPECT_TRUE(part.panel().isOn());
    EXPECT_PIXEL(bluish, 60, 60);
    EXPECT_PIXEL(white, 5, 5);
    const Point2 blobAt = part.blob().position();
    EXPECT_GT(blobAt.x, 0.0f);
    EXPECT_LT(blobAt.x, 640.0f);
    EXPECT_PIXEL(blobYellow, blobAt.x, blobAt.y);

    // The grass field is on after 40315 ms; swarms and clouds are still waiting.
    runTo(44660);
    const Point2 swarmStart = part.swarm(0).members()[0]->position();
    frameAt(44700);
    EXPECT_EQ(part.releasedClouds(), 0) << "no cloud at exactly 44700 ms";
    EXPECT_PIXEL(grassGreen, 320, 458);
    {
        const Frame frame;
        EXPECT_EQ(frame.count(white, 25, 25, 615, 420), 0) << "nothing white inside the panel yet";
    }
    frameAt(44716);
    EXPECT_EQ(part.releasedClouds(), 1);
    EXPECT_EQ(part.cloud(0).startTime(), 44716);
    EXPECT_LT(part.cloud(1).startTime(), 0);
    EXPECT_FLOAT_EQ(part.swarm(0).members()[0]->position().x, swarmStart.x) << "swarms wait for 45000 ms";

    frameAt(45000);
    EXPECT_NE(part.swarm(0).members()[0]->position().x, swarmStart.x) << "the first swarm sets off at 45000 ms";

    // The first cloud has drawn itself in where its tracks put it (x about -48, y 75, the drawing
    // spanning some 330 x 80 units): over the panel, whose rows are otherwise uniform.
    runTo(47000);
    EXPECT_GT(part.cloud(0).currentIndex(), 0u);
    {
        const Frame frame;
        EXPECT_GT(frame.differingFromRow(610, 25, 100, 290, 180), 300);
    }

    // The winged agents are on screen by now, their black strokes where they fly.
    runTo(52000);
    int seen = 0;
    for (int s = 0; s < 3; ++s)
        for (const auto& member : part.swarm(s).members()) {
            const Point2 at = member->position();
            if (at.x < 10 || at.x > 630 || at.y < 10 || at.y > 470) continue;
            EXPECT_TRUE(darkNear(at)) << "swarm " << s << " member at (" << at.x << ", " << at.y << ")";
            ++seen;
        }
    EXPECT_GE(seen, 2);

    runTo(64100);
    EXPECT_EQ(part.releasedClouds(), 3);

    // The grass stands until the schedule hides it at 91000 ms.
    runTo(90960);
    EXPECT_PIXEL(grassGreen, 320, 458);
    EXPECT_EQ(part.grassHiddenCount(), 0);
    frameAt(91000);
    EXPECT_EQ(part.grassHiddenCount(), 1);
    EXPECT_FALSE(part.grass().isVisible());
    EXPECT_PIXEL(white, 320, 458);
    runTo(91480);
    EXPECT_PIXEL(white, 320, 458);
}

// Every entry of the part's schedule, checked against what the part does at its time and that
// nothing changes on the frame just before it: the panel and grass switches, the grass commands,
// the blooms and the conductor's beats, ranges and swaps. Grow starts 30 blades (100 after 19199 ms);
// a shrink resets 150 random ones, so fewer blades are alive after it.
TEST_F(CloudsPartTest, EveryScheduleEntryActsAtItsTime) {
    enum Kind { Grow, Shrink, ToggleGrass, ResetGrass, Bloom, TogglePanel, Beat, Range, Swap, HideGrass, Kinds };
    std::map<int32_t, std::array<int, Kinds>> schedule;
    auto add = [&](Kind kind, std::initializer_list<int32_t> times) {
        for (int32_t t : times) ++schedule[t][kind];
    };
    for (int32_t t : cues::grassHits) ++schedule[t][Grow];
    add(Shrink, {23095, 23556, 23576, 23596, 24227, 24247, 24968, 25178, 25579, 25599, 26740, 26951,
                 26971, 27572, 27602, 28323, 28343, 28723, 28823, 28853, 28944, 28974, 29104});
    add(ToggleGrass, {14442, 16312, 16439, 38440, 40315});
    add(ResetGrass, {16312, 32298, 38318});
    add(Bloom, {69566, 69694, 69810, 69938, 70053});
    add(TogglePanel, {301, 14274, 14570, 40314, 40315});
    add(Beat, {301, 8301, 14174, 14274, 22186, 30303, 40309, 46184, 54311, 64319});
    add(Range, {301,   3433,  3559,  3683,  3810,  3953,  6315,  8301,  14274, 24299, 32298, 35561, 36292, 38301,
                40309, 48309, 48425, 48564, 56331, 66250, 69566, 69694, 69810, 69938, 70054, 72063, 72318});
    add(Swap, {32298, 38301});
    add(HideGrass, {91000});

    struct State {
        bool panel, grass, onArc;
        int32_t beats, range, growCount, alive, bloomed;
    };
    auto state = [&] {
        State st{part.panel().isOn(), part.grass().isVisible(), part.conductor().onArc(), part.conductor().beats(),
                 part.conductor().rangeIndex(), part.grass().growCount(), 0, 0};
        for (int i = 0; i < GrassField::BladeCount; ++i)
            st.alive += part.grass().blade(i).growth() > 0 || part.grass().blade(i).growing();
        for (const auto& flower : part.grass().bed(0).flowers()) st.bloomed += flower->bloomed();
        return st;
    };
    auto same = [](const State& a, const State& b) {
        return a.panel == b.panel && a.grass == b.grass && a.onArc == b.onArc && a.beats == b.beats &&
               a.range == b.range && a.growCount == b.growCount && a.bloomed == b.bloomed;
    };

    frameAt(0);
    State last = state();
    for (const auto& [t, n] : schedule) {
        if (t == 0) continue;
        if (t - 1 > now) {
            frameAt(t - 1);
            const State before = state();
            EXPECT_TRUE(same(before, last)) << "something changed before " << t - 1 << " ms with no entry";
            last = before;
        }
        frameAt(t);
        const State after = state();
        const std::string at = " at " + std::to_string(t) + " ms";
        EXPECT_EQ(after.panel, last.panel != (n[TogglePanel] % 2 == 1)) << "panel" << at;
        EXPECT_EQ(after.grass, !n[HideGrass] && last.grass != (n[ToggleGrass] % 2 == 1)) << "grass switch" << at;
        EXPECT_EQ(after.onArc, last.onArc != (n[Swap] % 2 == 1)) << "swap" << at;
        EXPECT_EQ(after.beats, last.beats + n[Beat]) << "beats" << at;
        EXPECT_EQ(after.range, std::min(last.range + n[Range], BlobConductor::RangeCount - 1)) << "range" << at;
        if (n[ResetGrass] && !n[Grow]) {
            EXPECT_EQ(after.growCount, 0) << "reset" << at;
        }
        if (n[Grow] && !n[ResetGrass]) {
            EXPECT_EQ(after.growCount, t > 19199 ? 100 : 30) << "grow" << at;
        }
        if (!n[Grow] && !n[ResetGrass]) {
            EXPECT_EQ(after.growCount, last.growCount) << at;
        }
        if (n[Shrink] && !n[Grow]) {
            EXPECT_LT(after.alive, last.alive) << "shrink" << at;
        }
        if (n[Bloom]) {
            EXPECT_GT(after.bloomed, last.bloomed) << "bloom" << at;
        }
        if (!n[Bloom]) {
            EXPECT_EQ(after.bloomed, last.bloomed) << at;
        }
        last = after;
    }
}

// The part's build draws from the generator in this order: the ring blob (with its conductor),
// the grass field with its flowers, then the three swarms; loading the clouds and the music draws
// nothing. Each is compared with one built alone in that order from the same seed.
class CloudsBuildTest : public testgl::ShowDataTest {};

TEST_F(CloudsBuildTest, BuildDrawsForTheBlobThenTheGrassThenTheSwarms) {
    Clock::instance().restart();
    GLRenderer renderer{640, 480};
    crt::srand(2024);
    CloudsPart part(&renderer);
    part.initialise();
    const int nextAfterPart = crt::rand();

    crt::srand(2024);
    RingBlob blob(cues::blobBeats, std::size(cues::blobBeats),
                  [](RingBlob& b) { return std::make_unique<BlobConductor>(&b); });
    GrassField grass;
    const Point2 swarmFrom[3] = {{650, 300}, {650, 300}, {650, 250}};
    const Point2 swarmTo[3] = {{-100, 300}, {-100, 500}, {-100, 500}};
    const int32_t swarmStart[3] = {45000, 46000, 49000};
    std::vector<std::unique_ptr<WingedSwarm>> swarms;
    for (int s = 0; s < 3; ++s) swarms.push_back(std::make_unique<WingedSwarm>(2, swarmFrom[s], swarmTo[s], swarmStart[s]));
    EXPECT_EQ(nextAfterPart, crt::rand()) << "the number after the build";

    EXPECT_EQ(part.blob().pointCount(), blob.pointCount());
    ASSERT_EQ(part.blob().ring().size(), blob.ring().size());
    EXPECT_EQ(part.blob().ring()[0].x, blob.ring()[0].x);
    EXPECT_EQ(part.blob().ring()[0].y, blob.ring()[0].y);
    for (int i : {0, 1, 600, GrassField::BladeCount - 1}) {
        EXPECT_EQ(part.grass().blade(i).duration(), grass.blade(i).duration()) << "blade " << i;
        EXPECT_EQ(part.grass().blade(i).aim().x, grass.blade(i).aim().x) << "blade " << i;
        EXPECT_EQ(part.grass().blade(i).aim().y, grass.blade(i).aim().y) << "blade " << i;
    }
    for (size_t f = 0; f < grass.bed(0).flowers().size(); ++f) {
        EXPECT_EQ(part.grass().bed(0).flowers()[f]->head().x, grass.bed(0).flowers()[f]->head().x) << "flower " << f;
        EXPECT_EQ(part.grass().bed(0).flowers()[f]->head().y, grass.bed(0).flowers()[f]->head().y) << "flower " << f;
    }
}

// The panel is drawn with plain GL: its gradient and the line width it leaves are only seen there.
class PanelGlTest : public testgl::GlTest {
protected:
    void SetUp() override {
        testgl::GlTest::SetUp();
        platform::setTickSource(&ticks);
        ticks.set(0);
        Clock::instance().restart();
        Clock::instance().update();
        renderer.setLineWidth(1.0f);
        renderer.clear(1, 1, 1);
        renderer.begin(0);  // sets the virtual-space projection without opening a primitive
        renderer.setSmooth(true);  // blending on, as in the show
    }
    void TearDown() override { platform::setTickSource(nullptr); }
    float lineWidth() { return renderer.lineWidth(); }

    platform::SteppedTickSource ticks;
    GLRenderer renderer{640, 480};
    GradientPanel panel;
};

TEST_F(PanelGlTest, DrawsNothingWhileOffAndAGradientThatFadesDownwardWhenOn) {
    panel.draw(renderer);
    renderer.flush();
    EXPECT_PIXEL(white, 320, 240);
    EXPECT_FLOAT_EQ(lineWidth(), 1.0f) << "an off panel leaves the line width alone";

    panel.setOn(true);
    ticks.set(10000);  // the fade-in's peak, 0.7
    Clock::instance().update();
    panel.draw(renderer);
    renderer.flush();
    EXPECT_PIXEL(white, 5, 5);
    EXPECT_PIXEL(white, 630, 470);
    const Rgba top = testgl::pixelAtVirtual(320, 30);
    const Rgba bottom = testgl::pixelAtVirtual(320, 425);
    EXPECT_TRUE(bluish(top));
    EXPECT_TRUE(bluish(bottom));
    // The lower edge is 0.2 more transparent: paler over the white.
    EXPECT_LT(top.r + 30, bottom.r) << int(top.r) << " vs " << int(bottom.r);
    EXPECT_FLOAT_EQ(lineWidth(), 2.0f) << "the frame leaves the width at 2 for the rest of the frame";
}

// The frame's alpha at its four corners, as the renderer's core hands them to a backend: a / 3 - e
// at the top corners, a / 3 - s at the bottom ones (the fringe around them fades from there).
TEST_F(PanelGlTest, FrameCornersCarryTheirOwnAlpha) {
    panel.setOn(true);
    ticks.set(5000);  // a = 0.35; the frame tracks give s = 0 and e = -0.06
    Clock::instance().update();
    auto* backend = new RecordingBackend;
    BatchRenderer core{std::unique_ptr<RenderBackend>(backend)};
    core.setSmooth(true);
    panel.draw(core);
    core.flush();

    const float a = 0.35f, s = 0.0f, e = -0.06f;
    const struct {
        float x, y, alpha;
    } corners[4] = {{20, 20, a / 3 - e}, {20, 430, a / 3 - s}, {620, 430, a / 3 - s}, {620, 20, a / 3 - e}};
    const std::vector<BatchVertex> vertices = backend->vertices();
    ASSERT_FALSE(vertices.empty());
    for (int c = 0; c < 4; ++c) {
        float strongest = -1.0f;
        // The fill's own corners lie exactly there; the frame's vertices around them.
        for (const BatchVertex& v : vertices)
            if (std::abs(v.x - corners[c].x) < 1.5f && std::abs(v.y - corners[c].y) < 1.5f &&
                !(v.x == corners[c].x && v.y == corners[c].y))
                strongest = std::max(strongest, v.a);
        EXPECT_NEAR(strongest, corners[c].alpha, 0.002f) << "corner " << c;
    }
}

// A field grown alone on white: blades stand above the ground strip (a fill between darker edges)
// and a bloomed flower carries yellow petals around its head.
class GrassGlTest : public PanelGlTest {};

TEST_F(GrassGlTest, BladesRiseAboveTheStripWithDarkerEdgesAndFlowersShowPetals) {
    crt::srand(3);
    GrassField field;
    field.setVisible(true);
    ticks.set(1000);
    Clock::instance().update();
    field.growCommand().fire();
    field.bloomCommand().fire();
    for (uint32_t ms = 1100; ms <= 6000; ms += 100) {
        ticks.set(ms);
        Clock::instance().update();
        renderer.clear(1, 1, 1);
        field.update(renderer);
    }
    renderer.flush();
    const Frame frame;

    // Blades standing alone, at least 12 units above the strip (which covers y 445 and below): the
    // row halfway up crosses the blade's fill and, on either side, its darker edge lines.
    int checked = 0;
    for (int i = 0; i < GrassField::BladeCount && checked < 3; ++i) {
        const GrassBlade& blade = field.blade(i);
        if (!blade.drawn()) continue;
        const auto& q = blade.quad();
        const float baseX = (q[1].x + q[2].x) / 2, tipX = (q[0].x + q[3].x) / 2;
        if (445 - q[0].y < 12) continue;
        bool alone = true;
        for (int k = 0; k < GrassField::BladeCount; ++k)
            if (k != i && field.blade(k).drawn() && std::abs(field.blade(k).quad()[1].x + 2 - baseX) < 10) alone = false;
        if (!alone) continue;
        const int y = static_cast<int>(std::lround((q[0].y + 445) / 2));
        const int midX = static_cast<int>((baseX + tipX) / 2);
        int fill = 0, edge = 0;
        for (int x = midX - 5; x <= midX + 5; ++x) {
            const Rgba p = frame.at(x, y);
            fill += p.r < 20 && p.b < 20 && p.g >= 86;
            edge += p.r < 20 && p.b < 20 && p.g > 60 && p.g < 86;
        }
        EXPECT_GE(fill, 2) << "blade " << i << " at x " << midX << ", y " << y;
        EXPECT_GE(edge, 1) << "blade " << i << " at x " << midX << ", y " << y << ": no darker edge";
        ++checked;
    }
    EXPECT_EQ(checked, 3) << "three blades standing alone above the strip";

    // Every bloomed flower has its stem up by now and 30 petals (17 x 0.6 units) about its head.
    int bloomed = 0;
    for (const auto& flower : field.bed(0).flowers()) {
        if (!flower->bloomed()) continue;
        ++bloomed;
        const Point2 head = flower->head();
        const int petals = frame.count([](const Rgba& p) { return p.r > 200 && p.g > 200 && p.b < 100; }, head.x - 11,
                                       head.y - 11, head.x + 12, head.y + 12);
        EXPECT_GT(petals, 60) << "petals about the head at (" << head.x << ", " << head.y << ")";
    }
    EXPECT_GE(bloomed, 1);
}
}  // namespace
