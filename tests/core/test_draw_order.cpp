// The order in which effects draw from the shared generator, against an independent model of it:
// each case seeds the generator, builds or fires the effect, compares what it made with the values
// the model's numbers give in the specified order, and checks the next number, so a draw added,
// dropped or moved fails.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/Random.h"
#include "platform/TickSource.h"
#include "render/FlickerBars.h"
#include "render/FlowerBed.h"
#include "render/RingBlob.h"
#include "support/ModelRandom.h"
#include "support/RecordingRenderer.h"
#include "time/Clock.h"

namespace {

// Puts the show clock on a stepped tick source, so that effects which depend on time run at chosen
// milliseconds. The tests seed the real generator and a ModelRandom alike, take the model's
// numbers in the expected order and end by comparing one more number from each.
class DrawOrder : public ::testing::Test {
protected:
    // The tick source goes in first and stands at 0 when the clock restarts, so show times equal
    // the values later given to at().
    void SetUp() override {
        platform::setTickSource(&ticks);
        at(0);
        Clock::instance().restart();
        Clock::instance().update();
    }
    // The platform was given a pointer to a member of this fixture, so it is taken back before the
    // member is destroyed.
    void TearDown() override { platform::setTickSource(nullptr); }
    void at(uint32_t ms) {
        ticks.set(ms);
        Clock::instance().update();
    }

    platform::SteppedTickSource ticks;
    RecordingRenderer recorder;
};

// Petals as the model's numbers place them: spoke i turned by whole degrees.
void expectPetals(const Blossom& blossom, ModelRandom& model, const char* when) {
    // The model comes in by reference and moves on by one number per petal, so the caller carries
    // on with the number after the last petal.
    const PointList petalTemplate = {{-1.5f, -17.0f}, {-1.0f, 0.0f}, {1.0f, 0.0f}, {1.5f, -17.0f}};
    for (int i = 0; i < Blossom::PetalCount; ++i) {
        PointList expected = petalTemplate;
        // Spokes stand 12 degrees apart and each is turned by -15 to 15 more. The fraction is cut
        // off after the sum: for spoke 2 and a remainder of 20, 24 + 5 = 29 degrees.
        rotatePetal(expected, static_cast<int32_t>(static_cast<float>(i) * 0.033333335f * 360.0f +
                                                   static_cast<float>(model.next() % 31 - 15)));
        const PointList& petal = blossom.petal(i);
        ASSERT_EQ(petal.size(), 4u);
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(petal[k].x, expected[k].x) << when << ", petal " << i;
            EXPECT_FLOAT_EQ(petal[k].y, expected[k].y) << when << ", petal " << i;
        }
    }
}

TEST_F(DrawOrder, FlickerBarDrawsInsetTopHeightAlphaThenGreen) {
    const Colour base{0.0f, 0.41569f, 0.0f, 1.0f};
    FlickerBars bars(&recorder, {100, 380}, {540, 390}, base);
    for (uint32_t seed : {1u, 2u, 77u, 4242u}) {
        crt::srand(seed);
        ModelRandom model(seed);
        for (int n = 0; n < 40; ++n) {
            // Each draw has its own statement because their order is what is tested; calls placed
            // together as arguments of one function would have no fixed order.
            const float inset = model.range(0, 55);
            const float top = model.range(380, 390);
            const float height = model.range(0.1f, 2.0f);
            const float alpha = 1.0f + model.range(-1, 0);
            const float green = base.g + model.range(-0.15f, 0.15f);
            // The slot is asked for before spawnBar, since that is the bar the call is about to
            // fill.
            const int slot = bars.nextBar();
            bars.spawnBar();
            const FlickerBar& bar = bars.bar(slot);
            // One inset narrows the bar from both sides: 10 would give 110 to 530.
            ASSERT_EQ(bar.topLeft().x, 100 + inset) << "seed " << seed << " bar " << n;
            ASSERT_EQ(bar.bottomRight().x, 540 - inset) << "seed " << seed << " bar " << n;
            ASSERT_EQ(bar.topLeft().y, top) << "seed " << seed << " bar " << n;
            ASSERT_EQ(bar.bottomRight().y, top + height) << "seed " << seed << " bar " << n;
            ASSERT_EQ(bar.colour().a, alpha) << "seed " << seed << " bar " << n;
            ASSERT_EQ(bar.colour().g, green) << "seed " << seed << " bar " << n;
        }
        EXPECT_EQ(crt::rand(), model.next()) << "seed " << seed << ": five draws a bar";
    }
}

TEST_F(DrawOrder, BlossomDrawsItsPlaceThenThirtyTurnsAndAgainAtEachScatter) {
    crt::srand(31);
    ModelRandom model(31);
    Blossom blossom;
    EXPECT_EQ(blossom.position().x, static_cast<float>(model.next() % 600 + 20));
    EXPECT_EQ(blossom.position().y, 200.0f);
    expectPetals(blossom, model, "built");
    EXPECT_EQ(blossom.nextScatter(), 0);

    at(700);
    blossom.draw(recorder);
    // The blossom was due at 0, so drawing it at 700 scatters it. The next time counts from this
    // frame: a remainder of 250 gives 950.
    EXPECT_EQ(blossom.nextScatter(), 700 + model.next() % 1000) << "the time comes before the petals";
    expectPetals(blossom, model, "scattered");
    EXPECT_EQ(crt::rand(), model.next());
}

TEST_F(DrawOrder, FlowerBedDrawsShiftLeanRiseThenTheBlossomThenTheStemTime) {
    crt::srand(8);
    ModelRandom model(8);
    FlowerBed bed({380, 450}, 3);
    // The flowers have to be visited in the order they were built, because all of them share one
    // stream of numbers.
    for (const auto& flower : bed.flowers()) {
        const float shift = model.range(-45, 45);
        const float lean = model.range(-20, 20);
        const float rise = model.range(65, 80);
        EXPECT_EQ(flower->base().x, 380 + shift);
        EXPECT_EQ(flower->base().y, 450.0f);
        // The head is cut to whole coordinates after shift and lean are added, while the base
        // keeps its fraction.
        EXPECT_EQ(flower->head().x, std::trunc(380 + shift + lean));
        EXPECT_EQ(flower->head().y, std::trunc(450 - rise));
        EXPECT_EQ(flower->blossom().position().x, static_cast<float>(model.next() % 600 + 20));
        expectPetals(flower->blossom(), model, "flower");
        // Nothing here can check this number, but it must be taken, or the next flower's shift
        // would be compared with it.
        model.next();  // the stem's growth time, 50..149 ms
    }
    EXPECT_EQ(crt::rand(), model.next());
}

TEST_F(DrawOrder, RingBlobDrawsTwoUnusedNumbersThenTurnAndCornersAndAtRebuildsADroppedOneFirst) {
    crt::srand(500);
    ModelRandom model(500);
    RingBlob blob(nullptr, 0);
    // These two numbers leave no trace in the blob, yet skipping them would shift the turn and the
    // corner count.
    model.next();
    model.next();
    float turn = static_cast<float>(model.next() % 1000) * 0.001f;
    int32_t corners = static_cast<int32_t>(model.range(6, 26));
    ASSERT_EQ(blob.pointCount(), corners);
    // The turn is a fraction of a full circle and corner 0 sits at that angle on a radius of 50: a
    // turn of 0.25 puts it near (0, 50).
    EXPECT_NEAR(blob.ring()[0].x, 50 * std::cos(turn * 6.283184f), 1e-3f);
    EXPECT_NEAR(blob.ring()[0].y, 50 * std::sin(turn * 6.283184f), 1e-3f);
    EXPECT_EQ(crt::rand(), model.next()) << "the constructor draws four numbers";

    // Frames 16 ms apart from 400 ms: the pace of 10 rebuilds on every other frame. Seed just
    // before a frame that rebuilds.
    int32_t ms = 400;
    int32_t before = blob.rebuildCount();
    // Running until the count changes finds a frame that rebuilds without assuming which one it
    // is.
    while (blob.rebuildCount() == before) {
        at(static_cast<uint32_t>(ms += 16));
        blob.draw(recorder);
    }
    at(static_cast<uint32_t>(ms += 16));
    blob.draw(recorder);  // the frame between two rebuilds
    // Seeded only now, so whatever the earlier frames drew has no effect on the numbers compared
    // below.
    crt::srand(600);
    model = ModelRandom(600);
    before = blob.rebuildCount();
    at(static_cast<uint32_t>(ms += 16));
    blob.draw(recorder);
    // If this frame had not rebuilt the blob, all the numbers that follow would be out of step, so
    // the test stops here.
    ASSERT_EQ(blob.rebuildCount(), before + 1);
    model.range(-1, 1);  // drawn and dropped
    EXPECT_EQ(blob.shadowDrop(), static_cast<int32_t>(model.range(-1, 1)));
    turn = static_cast<float>(model.next() % 1000) * 0.001f;
    corners = static_cast<int32_t>(model.range(6, 26));
    ASSERT_EQ(blob.pointCount(), corners);
    // Then every corner creeps: one draw, and two more (x, then y) when it comes up 0 mod 6.
    for (int32_t i = 0; i < corners; ++i) {
        const float angle = (static_cast<float>(i) / static_cast<float>(corners) + turn) * 6.283184f;
        float x = 50 * std::cos(angle), y = 50 * std::sin(angle);
        // The draws per corner vary, one or three, so a single wrong decision shifts every later
        // corner and the final check. A creep is -1, 0 or 1 on each axis.
        if (model.next() % 6 == 0) {
            x += static_cast<float>(model.next() % 3 - 1);
            y += static_cast<float>(model.next() % 3 - 1);
        }
        EXPECT_NEAR(blob.ring()[static_cast<size_t>(i)].x, x, 1e-3f) << "corner " << i;
        EXPECT_NEAR(blob.ring()[static_cast<size_t>(i)].y, y, 1e-3f) << "corner " << i;
    }
    EXPECT_EQ(crt::rand(), model.next());
}

}  // namespace
