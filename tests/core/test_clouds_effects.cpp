// The clouds part's effects on a stepped clock, drawn into a recording renderer: flowers blooming
// and scattering, grass blades growing under their caps, the field's commands, the gradient
// panel's fades, the ring blob's rebuild rules and the conductor that steers it.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "platform/Random.h"
#include "platform/TickSource.h"
#include "render/FlowerBed.h"
#include "render/GradientPanel.h"
#include "render/GrassField.h"
#include "render/RingBlob.h"
#include "show/BlobConductor.h"
#include "support/RecordingRenderer.h"
#include "time/Clock.h"

namespace {

class CloudsEffects : public ::testing::Test {
protected:
    // Part time equals the tick here, since the clock restarts at tick 0. Seeding comes before a
    // test body builds its objects, so the numbers they draw are the same in every run.
    void SetUp() override {
        platform::setTickSource(&ticks);
        ticks.set(0);
        Clock::instance().restart();
        Clock::instance().update();
        crt::srand(1);
    }
    void TearDown() override { platform::setTickSource(nullptr); }

    // One frame's clock sample at part time `ms`.
    void at(int32_t ms) {
        ticks.set(static_cast<uint32_t>(ms));
        Clock::instance().update();
    }

    std::vector<RecordedCall> vertices() const { return recorder.only("vertex"); }

    platform::SteppedTickSource ticks;
    RecordingRenderer recorder;
};

// ---- Flowers ----

TEST_F(CloudsEffects, FlowerStaysHiddenThenGrowsItsStemFromBaseToHeadWithin149Ms) {
    // Bloomed at 1000, the flower is 149 ms into its growth at 1149. With 0.2% of the way left,
    // the head is 0.02 short in x and 0.14 in y, inside the 0.25 tolerance. If the bloom at 1140
    // restarted the growth, the head would have had only 9 ms to rise.
    const Point2 base{100, 450};
    const Point2 head{110, 380};
    Flower flower(base, head);

    at(1000);
    flower.draw(recorder);
    EXPECT_TRUE(recorder.calls.empty()) << "a flower that has not bloomed draws nothing";

    flower.bloom();
    flower.draw(recorder);
    // The stem is stroked base-head-head-base; on the bloom frame the head still sits on the base.
    auto stem = vertices();
    ASSERT_GE(stem.size(), 4u);
    EXPECT_FLOAT_EQ(stem[1].a, base.x);
    EXPECT_FLOAT_EQ(stem[1].b, base.y);

    at(1140);
    flower.bloom();  // a second bloom must not restart the growth
    at(1149);
    recorder.reset();
    flower.draw(recorder);
    stem = vertices();
    ASSERT_GE(stem.size(), 4u);
    // The eased path stops at 99.8% of the way.
    EXPECT_NEAR(stem[1].a, head.x, 0.25f);
    EXPECT_NEAR(stem[1].b, head.y, 0.25f);
    EXPECT_NEAR(flower.blossom().position().x, head.x, 0.25f);
    EXPECT_NEAR(flower.blossom().position().y, head.y, 0.25f);
}

TEST_F(CloudsEffects, FlowerDrawsStemTwoWideAndFrameOneWideThenRestoresTheWholeWidth) {
    Flower flower({200, 450}, {190, 375});
    flower.bloom();
    recorder.width = 1.5f;
    flower.draw(recorder);
    std::vector<float> widths;
    for (const auto& call : recorder.only("setLineWidth")) widths.push_back(call.a);
    // Stem 2, frame 1, back to the whole part of 1.5; the blossom's outlines 1, back to 1 again.
    EXPECT_EQ(widths, (std::vector<float>{2.0f, 1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_FLOAT_EQ(recorder.width, 1.0f);
}

TEST_F(CloudsEffects, BlossomScattersOnFirstDrawThenAfterUpTo999Ms) {
    Blossom blossom;
    auto snapshot = [&] {
        std::vector<PointList> petals;
        for (int i = 0; i < Blossom::PetalCount; ++i) petals.push_back(blossom.petal(i));
        return petals;
    };
    auto same = [](const std::vector<PointList>& a, const std::vector<PointList>& b) {
        for (size_t i = 0; i < a.size(); ++i)
            for (size_t k = 0; k < a[i].size(); ++k)
                if (a[i][k].x != b[i][k].x || a[i][k].y != b[i][k].y) return false;
        return true;
    };

    const auto built = snapshot();
    at(500);
    blossom.draw(recorder);
    EXPECT_FALSE(same(built, snapshot())) << "the first draw re-scatters";
    // The delay is 0 to 999 ms from the draw at 500, so both 500 and 1499 are allowed.
    const int32_t next = blossom.nextScatter();
    EXPECT_GE(next, 500);
    EXPECT_LE(next, 1499);

    // Petals: 30 spokes of 17 units, about 12 degrees apart, each turned at most 15 degrees.
    for (int i = 0; i < Blossom::PetalCount; ++i) {
        const PointList& p = blossom.petal(i);
        ASSERT_EQ(p.size(), 4u);
        const float mx = (p[0].x + p[3].x) / 2, my = (p[0].y + p[3].y) / 2;
        EXPECT_NEAR(std::hypot(mx, my), 17.0f, 0.01f);
        // `atan2` measures from the positive x axis, while an unturned petal 0 points up, at -90
        // degrees with y growing downwards. Adding 90 and taking off 12 for each petal leaves the
        // petal's own turn. The loops then bring the angle into -180 to 180.
        float degrees = std::atan2(my, mx) * 180.0f / 3.1415927f + 90.0f - 12.0f * i;
        while (degrees > 180) degrees -= 360;
        while (degrees < -180) degrees += 360;
        EXPECT_GE(degrees, -15.5f) << i;
        EXPECT_LE(degrees, 15.5f) << i;
    }
    // Drawn at 0.6 scale around the blossom's position.
    blossom.setPosition({300, 200});
    recorder.reset();
    blossom.draw(recorder);
    const auto v = vertices();
    ASSERT_FALSE(v.empty());
    for (const auto& call : v) EXPECT_LE(std::hypot(call.a - 300, call.b - 200), 17.1f * 0.6f);

    const auto scattered = snapshot();
    // With a delay of 0 the scatter is already due at 500, and `next - 1` would set the clock back
    // before the last draw.
    if (next > 500) {
        at(next - 1);
        blossom.draw(recorder);
        EXPECT_TRUE(same(scattered, snapshot())) << "no scatter before the next scatter time";
    }
    at(next);
    blossom.draw(recorder);
    EXPECT_FALSE(same(scattered, snapshot()));
    EXPECT_GE(blossom.nextScatter(), next);
    EXPECT_LE(blossom.nextScatter(), next + 999);
}

TEST_F(CloudsEffects, RotatePetalTurnsByWholeDegrees) {
    PointList petal{{0, -17}, {1, 0}};
    // A quarter turn takes (x, y) to (-y, x): (0, -17) becomes (17, 0) and (1, 0) becomes (0, 1).
    // With y downwards that is clockwise on the screen.
    rotatePetal(petal, 90);
    EXPECT_NEAR(petal[0].x, 17.0f, 1e-3f);
    EXPECT_NEAR(petal[0].y, 0.0f, 1e-3f);
    EXPECT_NEAR(petal[1].x, 0.0f, 1e-3f);
    EXPECT_NEAR(petal[1].y, 1.0f, 1e-3f);
}

TEST_F(CloudsEffects, FlowerBedPlacesFlowersAroundItsCentreAndBloomsFourRandomPicks) {
    FlowerBed bed({380, 450}, 20);
    ASSERT_EQ(bed.flowers().size(), 20u);
    for (const auto& flower : bed.flowers()) {
        EXPECT_FLOAT_EQ(flower->base().y, 450.0f);
        EXPECT_LE(std::fabs(flower->base().x - 380.0f), 45.0f);
        EXPECT_LE(std::fabs(flower->head().x - flower->base().x), 20.0f);
        const float rise = flower->base().y - flower->head().y;
        EXPECT_GE(rise, 65.0f);
        EXPECT_LE(rise, 80.0f);
        EXPECT_FALSE(flower->bloomed());
    }

    // Find a seed whose four picks repeat one flower: then fewer than four bloom.
    uint32_t seed = 1;
    std::set<int> picks;
    // With evenly spread numbers about 27% of four-pick sequences out of 20 hold a repeat, so the
    // search is short.
    for (;; ++seed) {
        crt::srand(seed);
        picks.clear();
        for (int i = 0; i < 4; ++i) picks.insert(crt::rand() % 20);
        if (picks.size() < 4) break;
    }
    // Rewinds to the first of the four numbers just tried. The sets match only if `bloomSome`
    // takes its picks from the same numbers, each reduced modulo 20, and does not pick again when
    // a flower comes up twice.
    crt::srand(seed);
    bed.bloomSome();
    std::set<int> bloomed;
    for (int i = 0; i < 20; ++i)
        if (bed.flowers()[static_cast<size_t>(i)]->bloomed()) bloomed.insert(i);
    EXPECT_EQ(bloomed, picks);
    EXPECT_LT(bloomed.size(), 4u);
}

// ---- Grass ----

TEST_F(CloudsEffects, GrassBladeDrawsDurationThenAimFromTheGenerator) {
    crt::srand(5);
    // The order of the three draws is part of what is checked: the duration first, 3000 to 8999
    // ms, then the aim's x, 294 to 306, then its y, 426 to 445. The aim is thus at least 1 above
    // the foot, and `speed` is that height divided by the duration, in units per ms.
    const float duration = static_cast<float>(crt::rand() % 6000 + 3000);
    const float aimX = static_cast<float>(crt::rand() % 13 + 300 - 6);
    const float aimY = static_cast<float>(446 - crt::rand() % 20 - 1);
    crt::srand(5);
    GrassBlade blade(300, 446);
    EXPECT_FLOAT_EQ(blade.duration(), duration);
    EXPECT_FLOAT_EQ(blade.aim().x, aimX);
    EXPECT_FLOAT_EQ(blade.aim().y, aimY);
    EXPECT_FLOAT_EQ(blade.speed(), (446 - aimY) / duration);
    EXPECT_FALSE(blade.growing());
    EXPECT_FLOAT_EQ(blade.growth(), 0.0f);
}

TEST_F(CloudsEffects, GrassBladeIsCappedAtItsFullLengthUntil60000MsThenGrowsOn) {
    Track flat(1.0f);  // never started: 1 everywhere, like the field's flat profile
    GrassBlade blade(300, 446);
    at(10000);
    blade.startGrowing(flat);
    EXPECT_FLOAT_EQ(blade.maxGrowth(), blade.duration());
    EXPECT_GE(blade.growth(), 1000.0f) << "a head start before 55000 ms";
    EXPECT_LT(blade.growth(), 4000.0f);

    struct Step {
        int32_t ms;
        bool capped;
    };
    for (Step step : {Step{20000, true}, Step{46000, true}, Step{59999, true}, Step{60000, false}}) {
        // Growth is counted in ms. By 19984 the blade has had 9984 ms on top of its head start,
        // more than the longest possible duration of 8999, so it already sits at its cap.
        at(step.ms - 16);
        blade.update(recorder);
        const float before = blade.growth();
        at(step.ms);
        blade.update(recorder);
        if (step.capped) {
            EXPECT_FLOAT_EQ(blade.growth(), blade.maxGrowth()) << step.ms;
        } else {
            EXPECT_FLOAT_EQ(blade.growth(), before + 16.0f) << step.ms;
            EXPECT_GT(blade.growth(), blade.maxGrowth()) << step.ms;
        }
    }
    // The tip stands the blade's length from the foot (a sway may move it up to 2 sideways).
    const auto& quad = blade.quad();
    EXPECT_FLOAT_EQ(quad[3].x - quad[0].x, 4.0f);
    // Corners 0 and 3 make one end of the blade, 1 and 2 the other, so this is the distance
    // between the midpoints of the ends. Growth times speed gives the length; a sideways sway of 2
    // changes the distance by no more than 2, and 0.01 is left for rounding.
    const float length = std::hypot((quad[0].x + quad[3].x) / 2 - (quad[1].x + quad[2].x) / 2, quad[0].y - quad[1].y);
    EXPECT_NEAR(length, blade.speed() * blade.growth(), 2.01f);
}

TEST_F(CloudsEffects, GrassBladeHeadStartEndsAt55000AndNudgesNeverGoNegative) {
    Track flat(1.0f);
    GrassBlade early(300, 446), late(300, 446);
    at(54999);
    early.startGrowing(flat);
    at(55000);
    late.startGrowing(flat);
    EXPECT_GE(early.growth(), 1000.0f);
    EXPECT_FLOAT_EQ(late.growth(), 0.0f);

    GrassBlade stirred(200, 446);
    bool grew = false;
    for (int i = 0; i < 200; ++i) {
        stirred.nudgeGrowth();
        ASSERT_GE(stirred.growth(), 0.0f);
        // Keeps the check on the lower bound from passing with a blade that never grew at all.
        grew = grew || stirred.growth() > 0.0f;
    }
    EXPECT_TRUE(grew);
    stirred.reset();
    EXPECT_FLOAT_EQ(stirred.growth(), 0.0f);
    EXPECT_FALSE(stirred.growing());
}

TEST_F(CloudsEffects, GrassFieldDrawsOnlyWhileToggledOn) {
    GrassField field;
    at(1000);
    field.update(recorder);
    EXPECT_TRUE(recorder.calls.empty());
    field.toggleCommand().fire();
    recorder.width = 2.5f;
    field.update(recorder);
    // The ground edge: stroked two wide, then the width's whole part restored.
    const auto widths = recorder.only("setLineWidth");
    ASSERT_GE(widths.size(), 2u);
    EXPECT_FLOAT_EQ(widths[0].a, 2.0f);
    EXPECT_FLOAT_EQ(widths[1].a, 2.0f);
    EXPECT_FLOAT_EQ(recorder.width, 2.0f);
    recorder.reset();
    field.toggleCommand().fire();
    field.update(recorder);
    EXPECT_TRUE(recorder.calls.empty());
}

// The count changes between 19199 and 19200, the profile at 45000. A blade that was never drawn is
// looked up at x = 0, where the shaped profile gives 1.5, so at 46000 its cap is one and a half
// durations.
TEST_F(CloudsEffects, GrowCommandStartsThirtyOrAHundredBladesWithTheProfileOfTheTime) {
    struct Case {
        int32_t ms;
        int32_t count;
        float factor;  // profile value for never-drawn blades (x = 0)
    };
    for (Case c : {Case{19199, 30, 1.0f}, Case{19200, 100, 1.0f}, Case{46000, 100, 1.5f}}) {
        SCOPED_TRACE(c.ms);
        GrassField field;
        field.toggleCommand().fire();
        at(c.ms);
        field.update(recorder);  // picks the profile of the time; dormant blades draw nothing
        EXPECT_EQ(field.shapedProfileActive(), c.ms >= 45000);
        field.growCommand().fire();
        EXPECT_EQ(field.growCount(), c.count);
        int growing = 0;
        for (int i = 0; i < GrassField::BladeCount; ++i) {
            GrassBlade& blade = field.blade(i);
            if (!blade.growing()) continue;
            ++growing;
            EXPECT_FLOAT_EQ(blade.maxGrowth(), c.factor * blade.duration());
        }
        // Since a blade can be picked twice, fewer may grow than were asked for; more than 24 of
        // 30, or more than 80 of 100, must be reached.
        EXPECT_GT(growing, c.count * 8 / 10);  // repeats allowed
        EXPECT_LE(growing, c.count);
    }
}

TEST_F(CloudsEffects, GrowingAfter45000UsesTheShapedProfileAtTheBladesLastDrawnFoot) {
    Track shaped(1.0f);
    // The track is keyed by screen x and not by time: 1.5 at x 0, 2.0 at 100, 3.5 at 150, 1.1 at
    // 200. Starting it at 0 lets an x be looked up as it is.
    for (auto [x, v] : std::vector<std::pair<int, float>>{{0, 1.5f}, {100, 2.0f}, {150, 3.5f}, {200, 1.1f}}) shaped.addKey(v, x);
    shaped.execute(0);
    GrassBlade blade(125, 446);
    Track flat(1.0f);
    at(10000);
    // This first growth serves to get the blade drawn, because the shaped profile is read at the
    // foot of the last drawing.
    blade.startGrowing(flat);
    at(10016);
    blade.update(recorder);
    ASSERT_TRUE(blade.drawn());
    const float foot = blade.quad()[1].x;
    ASSERT_GE(foot, 100.0f);
    ASSERT_LE(foot, 150.0f);
    at(46000);
    blade.startGrowing(shaped);
    // Between x 100 and 150 the profile climbs 1.5 over 50 units, 0.03 for each. The foot is cut
    // to a whole number first: 124.6 reads as 124 and gives 2.0 + 24 * 0.03 = 2.72 durations. The
    // two assertions above keep the foot in the stretch where this formula holds.
    EXPECT_NEAR(blade.maxGrowth(), (2.0f + (std::trunc(foot) - 100.0f) * 0.03f) * blade.duration(), 0.01f);
}

TEST_F(CloudsEffects, ResetAllKeepsEveryBladeHiddenPast45000UntilTheNextGrow) {
    GrassField field;
    field.toggleCommand().fire();
    at(20000);
    field.growCommand().fire();
    field.resetAllCommand().fire();
    EXPECT_EQ(field.growCount(), 0);
    // The times cross 45000, where the shaped profile takes over; that change must not wake blades
    // that were reset.
    for (int32_t ms : {30000, 46000, 46016}) {
        at(ms);
        field.update(recorder);
        for (int i = 0; i < GrassField::BladeCount; ++i) {
            ASSERT_FALSE(field.blade(i).drawn()) << ms << " blade " << i;
            ASSERT_FLOAT_EQ(field.blade(i).growth(), 0.0f);
        }
    }
    field.growCommand().fire();
    // Blades started at 46016 still get the head start, which ends at 55000, so they have at least
    // 1000 ms of growth when this frame draws them.
    at(46032);
    field.update(recorder);
    int drawn = 0;
    for (int i = 0; i < GrassField::BladeCount; ++i) drawn += field.blade(i).drawn() ? 1 : 0;
    EXPECT_GT(drawn, 50);
}

TEST_F(CloudsEffects, ShrinkResetsBladesAndBloomOpensFlowersOfTheBed) {
    GrassField field;
    at(20000);
    // The field is not switched on in this test, so its commands are seen to act without it being
    // drawn. The grown blades are counted below because a nudge is not sure to leave growth above
    // 0.
    for (int i = 0; i < GrassField::BladeCount; ++i) field.blade(i).nudgeGrowth();
    int before = 0;
    for (int i = 0; i < GrassField::BladeCount; ++i) before += field.blade(i).growth() > 0 ? 1 : 0;
    field.shrinkSomeCommand().fire();
    int after = 0;
    for (int i = 0; i < GrassField::BladeCount; ++i) after += field.blade(i).growth() > 0 ? 1 : 0;
    EXPECT_LT(after, before);
    EXPECT_GE(after, before - 150);

    field.bloomCommand().fire();
    int open = 0;
    for (const auto& flower : field.bed(0).flowers()) open += flower->bloomed() ? 1 : 0;
    EXPECT_GE(open, 1);
    EXPECT_LE(open, 4);
}

// ---- Gradient panel ----

TEST_F(CloudsEffects, PanelFadesInOnceThenEverySwitchOnRestartsTheFadeOut) {
    GradientPanel panel;
    at(301);
    panel.setOn(true);
    EXPECT_EQ(panel.nextFade(), 1);
    at(10301);
    EXPECT_FLOAT_EQ(panel.alphaTrack().currentValue(), 0.7f);
    at(14274);
    panel.setOn(false);
    at(14570);
    panel.setOn(true);
    EXPECT_FLOAT_EQ(panel.alphaTrack().currentValue(), 0.7f) << "fade-out starts at 0.7";
    at(14570 + 22500);
    EXPECT_FLOAT_EQ(panel.alphaTrack().currentValue(), 0.35f);
    at(40000);
    panel.setOn(false);
    panel.setOn(true);
    EXPECT_EQ(panel.nextFade(), 1) << "later switch-ons keep using the fade-out";
    EXPECT_FLOAT_EQ(panel.alphaTrack().currentValue(), 0.7f);
    // The frame's dimming started once, at the first switch-on.
    EXPECT_EQ(panel.edgeFadeSides().startTime(), 301);
    EXPECT_EQ(panel.edgeFadeEnds().startTime(), 301);
}

TEST_F(CloudsEffects, PanelToggledTwiceInConsecutiveFramesIsOffButHasUsedItsFadeIn) {
    GradientPanel panel;
    at(40314);
    // One toggle is enough to spend the fade-in and start the edge fades, even though the panel
    // goes off 1 ms later with nothing drawn in between.
    panel.toggleCommand().fire();
    EXPECT_TRUE(panel.isOn());
    at(40315);
    panel.toggleCommand().fire();
    EXPECT_FALSE(panel.isOn());
    EXPECT_EQ(panel.nextFade(), 1);
    EXPECT_TRUE(panel.edgeFadeSides().isActive());
    panel.draw(recorder);
    EXPECT_TRUE(recorder.calls.empty());
}

// ---- Ring blob ----

struct BlobFrame {
    int32_t ms;
    bool rebuilds;
};

// Frames must be listed in rising order, since each sets the clock outright. The count is compared
// around a single `draw`, so two rebuilds in one frame fail just as a missing one does. The
// recorder and ticks come in as arguments because a free function cannot reach the fixture's
// protected members.
void expectRebuilds(RingBlob& blob, RecordingRenderer& recorder, platform::SteppedTickSource& ticks,
                    std::initializer_list<BlobFrame> frames) {
    for (BlobFrame frame : frames) {
        ticks.set(static_cast<uint32_t>(frame.ms));
        Clock::instance().update();
        const int32_t before = blob.rebuildCount();
        blob.draw(recorder);
        EXPECT_EQ(blob.rebuildCount() - before, frame.rebuilds ? 1 : 0) << "at " << frame.ms;
    }
}

TEST_F(CloudsEffects, BlobRebuildsOnBeatsInsideTheWindowAndNeverBefore305Ms) {
    const int32_t beats[] = {25, 50, 6000, 7500, 7600, 7600, 8000, 20650};
    RingBlob blob(beats, std::size(beats));
    EXPECT_EQ(blob.rebuildCount(), 1) << "the first ring is built at construction";
    // A beat counts once it lies less than 200 ms ahead: 7500 rebuilds at 7301 and not at 7300,
    // 7600 at 7401, 8000 at 7801. The one at 20650 is still too far off at 19999. The beats at 25
    // and 50 bring nothing by 304; the single rebuild at 7001 uses them up together with 6000.
    expectRebuilds(blob, recorder, ticks,
                   {{16, false}, {100, false}, {200, false}, {304, false},
                    // First frame in the window: every earlier beat at once, one rebuild.
                    {7001, true}, {7100, false}, {7300, false}, {7301, true}, {7399, false},
                    // Two beats at the same time: still one rebuild.
                    {7401, true}, {7500, false}, {7801, true}, {12000, false}, {19999, false}});
}

TEST_F(CloudsEffects, BlobRebuildsEveryOtherFrameAtPaceTenOutsideTheWindow) {
    RingBlob blob(nullptr, 0);
    std::vector<bool> pattern;
    // Each 16 ms frame is longer than the pace of 10, yet only every other one rebuilds: the frame
    // after a rebuild finds no idle time gathered, the next one finds 16 ms. Whether the first
    // frame rebuilds is left open; only the alternation is checked.
    for (int32_t ms = 400; ms < 400 + 16 * 12; ms += 16) {
        at(ms);
        const int32_t before = blob.rebuildCount();
        blob.draw(recorder);
        pattern.push_back(blob.rebuildCount() != before);
    }
    for (size_t i = 1; i < pattern.size(); ++i) EXPECT_NE(pattern[i], pattern[i - 1]) << i;

    // At pace 1000 the idle time must pass 1000 ms: 63 frames of 16 ms, rebuild on the 64th.
    blob.setRebuildInterval(1000);
    std::vector<int32_t> rebuildFrames;
    // 200 frames have room for three rebuilds 64 apart, and the last frame, at 5184 ms, comes
    // before the beat window. Only the gaps are compared, so the jump in time from the loop above
    // does not matter.
    for (int32_t frame = 0; frame < 200; ++frame) {
        at(2000 + 16 * frame);
        const int32_t before = blob.rebuildCount();
        blob.draw(recorder);
        if (blob.rebuildCount() != before) rebuildFrames.push_back(frame);
    }
    ASSERT_GE(rebuildFrames.size(), 3u);
    for (size_t i = 1; i < rebuildFrames.size(); ++i) EXPECT_EQ(rebuildFrames[i] - rebuildFrames[i - 1], 64);
}

TEST_F(CloudsEffects, BlobBeatCursorStopsAtTheEndOfAShortTable) {
    const int32_t beats[] = {7100};
    RingBlob blob(beats, std::size(beats));
    // The single beat is spent at 7050, 50 ms ahead of its time. The later frames find the cursor
    // at the end of the table, where it must neither rebuild nor read on.
    expectRebuilds(blob, recorder, ticks, {{7050, true}, {7500, false}, {19000, false}});
}

TEST_F(CloudsEffects, BlobRingsFollowTheCornerRangeAtRadiusFifty) {
    struct Case {
        int32_t lo, hi, expectLo, expectHi;
    };
    RingBlob blob(nullptr, 0);
    int32_t ms = 400;
    // A minimum above the maximum gives the maximum: 10 and 3 make triangles. Four frames at the
    // every-other-frame pace hold two rebuilds, so the ring already follows the new range when it
    // is checked. `ms` runs on between the cases to keep the clock rising.
    for (Case c : {Case{6, 6, 6, 6}, Case{10, 3, 3, 3}, Case{3, 3, 3, 3}, Case{5, 7, 5, 7}}) {
        blob.setPointRange(c.lo, c.hi);
        for (int frames = 0; frames < 4; ++frames) {
            at(ms += 16);
            blob.draw(recorder);
        }
        EXPECT_GE(blob.pointCount(), c.expectLo);
        EXPECT_LE(blob.pointCount(), c.expectHi);
        ASSERT_EQ(blob.ring().size(), static_cast<size_t>(blob.pointCount()));
        for (const Point2& p : blob.ring()) EXPECT_NEAR(std::hypot(p.x, p.y), 50.0f, 2.0f);
    }
}

TEST_F(CloudsEffects, BlobTurnsATenthOfARevolutionPerRebuildInTheSpinStretch) {
    RingBlob blob(nullptr, 0);
    blob.setPointRange(6, 6);
    std::vector<float> turns;
    for (int32_t ms = 32310; ms < 32310 + 16 * 12; ms += 16) {
        at(ms);
        const int32_t before = blob.rebuildCount();
        blob.draw(recorder);
        if (blob.rebuildCount() != before)
            turns.push_back(std::atan2(blob.ring()[0].y, blob.ring()[0].x) / 6.283184f);
    }
    ASSERT_GE(turns.size(), 4u);
    for (size_t i = 0; i < turns.size(); ++i) {
        // `turns` holds fractions of a revolution from -0.5 to 0.5, so a turn of 0.5 may read as
        // -0.5. At i = 5 that makes `off` -1.0, which the rounding below takes back to 0.
        float off = turns[i] - 0.1f * static_cast<float>(i);
        off -= std::round(off);  // a whole revolution apart is the same turn
        EXPECT_NEAR(off, 0.0f, 0.01f) << i;
    }
}

TEST_F(CloudsEffects, BlobIsDrawnOffScreenUntilPlacedAndStartsItsTracksOnItsFirstFrame) {
    RingBlob blob(nullptr, 0);
    at(5000);
    blob.draw(recorder);
    // Shadow fill, shadow stroke, fill, edge: the fill is the third primitive.
    auto colours = recorder.only("colour");
    ASSERT_GE(colours.size(), 4u);
    EXPECT_FLOAT_EQ(colours[0].d, 0.0f) << "shadow alpha starts at 0";
    float sx = 0, sy = 0;
    int n = 0;
    bool inFill = false;
    int primitive = 0;
    for (const auto& call : recorder.calls) {
        // Counts the begins, so the flag is true only within the third primitive and the shadow's
        // vertices stay out of the average.
        if (call.op == "begin") inFill = ++primitive == 3;
        if (call.op == "vertex" && inFill) {
            sx += call.a;
            sy += call.b;
            ++n;
        }
    }
    ASSERT_GT(n, 2);
    EXPECT_NEAR(sx / n, -200.0f, 2.0f);
    EXPECT_NEAR(sy / n, -200.0f, 2.0f);

    // `placeAt` puts the blob 100 below the y it is given: 50 becomes 150.
    blob.placeAt(100, 50);
    EXPECT_FLOAT_EQ(blob.position().x, 100.0f);
    EXPECT_FLOAT_EQ(blob.position().y, 150.0f);

    // Shadow alpha 0.7 from 8301 ms after the first frame (not after construction).
    at(5000 + 8301);
    recorder.reset();
    blob.draw(recorder);
    colours = recorder.only("colour");
    ASSERT_FALSE(colours.empty());
    EXPECT_FLOAT_EQ(colours[0].d, 0.7f);
}

TEST_F(CloudsEffects, BlobShadowDropSpreadsWithTheShake) {
    RingBlob blob(nullptr, 0);
    at(16);
    blob.draw(recorder);  // starts the tracks at 16 ms
    auto spread = [&](int32_t from) {
        std::set<int32_t> drops;
        for (int32_t ms = from; ms < from + 16 * 400; ms += 16) {
            at(ms);
            blob.draw(recorder);
            drops.insert(blob.shadowDrop());
        }
        return drops;
    };
    const auto calm = spread(1000);
    EXPECT_GE(*calm.begin(), -1);
    EXPECT_LE(*calm.rbegin(), 1);
    // The tracks started at 16, so this stretch is centred 62319 ms into them, with 200 frames
    // either side. The drop may now reach 4 both ways; six different whole values could not come
    // from the calm range, which holds three.
    const auto shaken = spread(16 + 62319 - 16 * 200);
    EXPECT_GE(*shaken.begin(), -4);
    EXPECT_LE(*shaken.rbegin(), 4);
    EXPECT_GE(shaken.size(), 6u);
}

// ---- Conductor ----

class ConductorTest : public CloudsEffects {
protected:
    void SetUp() override {
        CloudsEffects::SetUp();
        // The blob gets its conductor from this callback, which hands over ownership; the fixture
        // keeps a borrowed pointer for firing commands. The callback uses `b`, because `blob` is
        // not assigned until the constructor has returned.
        blob = std::make_unique<RingBlob>(nullptr, 0, [this](RingBlob& b) {
            auto made = std::make_unique<BlobConductor>(&b);
            conductor = made.get();
            return made;
        });
    }
    // Frames every 10 ms up to and including `ms`.
    void runTo(int32_t ms) {
        // Only moves forward: a time at or before `now` draws nothing. The last step is shortened
        // to land exactly on `ms`, which checks at limits such as 304 and 305 need. The recording
        // is dropped after each frame, as these tests read the blob's state instead.
        while (now < ms) {
            now = std::min(ms, now + 10);
            at(now);
            blob->draw(recorder);
            recorder.reset();
        }
    }
    void frameWith(Command& command, int32_t ms) {
        // Moving `now` lets a later `runTo` go on from this frame. The command fires after the
        // clock sample and before the draw, so the position read afterwards already includes its
        // effect.
        now = ms;
        at(ms);
        command.fire();
        blob->draw(recorder);
        recorder.reset();
    }
    Point2 position() const { return blob->position(); }

    std::unique_ptr<RingBlob> blob;
    BlobConductor* conductor = nullptr;
    int32_t now = 0;
};

TEST_F(ConductorTest, FirstBeatLaunchesFastAndASlowDownStopsTheTravel) {
    ASSERT_NE(conductor, nullptr);
    runTo(290);
    // The arc has not started: its default puts the blob far off screen.
    EXPECT_FLOAT_EQ(position().x, -5000.0f);
    EXPECT_FLOAT_EQ(position().y, -4900.0f);

    frameWith(conductor->beatCommand(), 301);
    runTo(401);
    // At rate 1 the blob would be at x -20 100 ms after the beat; the launch runs ahead.
    EXPECT_GT(position().x, -15.0f);
    runTo(5000);

    frameWith(conductor->slowCommand(), 5000);
    runTo(7000);
    const Point2 stopped = position();
    runTo(8000);
    EXPECT_FLOAT_EQ(position().x, stopped.x) << "the travel has run out";
    EXPECT_FLOAT_EQ(position().y, stopped.y);

    // The travel fell behind the clock: the next beat restarts the arc from its very start.
    frameWith(conductor->beatCommand(), 8000);
    EXPECT_FLOAT_EQ(position().x, -30.0f);
    EXPECT_FLOAT_EQ(position().y, 355.0f);
    runTo(8100);
    // Rate 1 now: 100 ms along the arc.
    EXPECT_FLOAT_EQ(position().x, -20.0f);
    EXPECT_FLOAT_EQ(position().y, 333.0f);
    runTo(8000 + 3500);
    EXPECT_FLOAT_EQ(position().y, 185.0f) << "the top of the arc";
    EXPECT_EQ(conductor->beats(), 2);
}

TEST_F(ConductorTest, SwapParksTheBlobAtTheSpotAndReturnsToTheArcWhereTheTravelIs) {
    frameWith(conductor->beatCommand(), 301);
    runTo(2000);
    const Point2 beforeSwap = position();
    frameWith(conductor->swapCommand(), 2000);
    EXPECT_FALSE(conductor->onArc());
    EXPECT_FLOAT_EQ(position().x, 320.0f);
    EXPECT_FLOAT_EQ(position().y, 198.0f);
    runTo(3000);
    EXPECT_FLOAT_EQ(position().x, 320.0f);
    // Parking does not stop the travel. Had it been frozen at 2000, the blob would come back near
    // `beforeSwap`; had it been restarted, at x -30.
    frameWith(conductor->swapCommand(), 3000);
    EXPECT_TRUE(conductor->onArc());
    EXPECT_GT(position().x, beforeSwap.x + 40.0f) << "not restarted: the travel went on meanwhile";
}

TEST_F(ConductorTest, RangeCommandsStepThroughTheRangesAndRepeatTheLast) {
    // Expected (min, max) right after the k-th command, for the ranges without keys.
    const std::map<int, std::pair<int, int>> fixed = {
        {2, {5, 7}},   {3, {10, 15}}, {4, {5, 10}},  {5, {6, 8}},   {6, {25, 30}}, {8, {15, 25}},
        {9, {6, 8}},   {10, {15, 30}}, {11, {3, 3}}, {12, {3, 4}},  {14, {6, 8}},  {15, {12, 25}},
        {16, {4, 4}},  {17, {8, 8}},  {18, {20, 25}}, {20, {20, 20}}, {21, {6, 6}}, {22, {20, 20}},
        {23, {10, 10}}, {24, {25, 25}}, {25, {15, 15}}};
    runTo(300);
    EXPECT_EQ(blob->minPoints(), 15);
    EXPECT_EQ(blob->maxPoints(), 15);
    // The 26th command reaches the last range, index 25; the 27th picks it again and starts its
    // closing over, from (15, 20) to (3, 3). Commands 1, 7, 13 and 19 are fired too, but the
    // bounds they give are not checked.
    for (int k = 1; k <= 27; ++k) {
        frameWith(conductor->rangeCommand(), now + 10);
        auto it = fixed.find(k);
        if (it != fixed.end()) {
            EXPECT_EQ(blob->minPoints(), it->second.first) << k;
            EXPECT_EQ(blob->maxPoints(), it->second.second) << k;
        }
        if (k == 26 || k == 27) {
            // Range 25 starts at (15, 20) and closes to a triangle after 174 ms.
            EXPECT_EQ(blob->minPoints(), 15) << k;
            EXPECT_EQ(blob->maxPoints(), 20) << k;
            runTo(now + 200);
            EXPECT_EQ(blob->minPoints(), 3) << k;
            EXPECT_EQ(blob->maxPoints(), 3) << k;
        }
    }
    EXPECT_EQ(conductor->rangeIndex(), BlobConductor::RangeCount - 1);
}

TEST_F(ConductorTest, PaceFollowsThePartClockFromStartUp) {
    struct Case {
        int32_t ms, interval;
    };
    // No command is fired, so the pace depends on the time alone. A pace of 1000000 ms rules out
    // rebuilds by idle time before 305. The cases must rise in time because `runTo` cannot go
    // back.
    for (Case c : {Case{100, 1000000}, Case{304, 1000000}, Case{305, 10}, Case{12294, 10}, Case{13000, 1000},
                   Case{14140, 10}, Case{66292, 10000}, Case{69533, 10}}) {
        runTo(c.ms);
        EXPECT_EQ(blob->rebuildInterval(), c.interval) << c.ms;
    }
}

}  // namespace
