// The core's depth order, on what it hands a backend: opaque primitives first, nearest first, in
// batches that write depth; the rest after them in the painter's order, tested only; each
// primitive nearer than the ones before it since the clear; and no depth where it cannot be kept.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "render/BatchRenderer.h"
#include "support/RecordingBackend.h"

namespace {

struct Fixture {
    explicit Fixture(int depthBits, bool order = true) {
        backend = new RecordingBackend;
        backend->depth = depthBits;
        renderer = std::make_unique<BatchRenderer>(std::unique_ptr<RenderBackend>(backend));
        renderer->setDepthOrder(order);
    }
    // A quad at x, its colour's alpha `a` at every corner.
    void quad(float x, float a) {
        renderer->colour(1, 0, 0, a);
        renderer->begin(PrimitiveQuads);
        const float corners[4][2] = {{0, 0}, {0, 50}, {50, 50}, {50, 0}};
        for (const auto& c : corners) renderer->vertex(x + c[0], c[1], 7.0f);
        renderer->end();
    }
    RecordingBackend* backend;
    std::unique_ptr<BatchRenderer> renderer;
};

TEST(DepthOrder, OpaquePrimitivesComeFirstNearestFirstAndTheRestAfterInOrder) {
    Fixture f(24);
    f.renderer->setSmooth(true);  // blending on: full alpha is opaque, less is not
    f.renderer->clear(0, 0, 0);
    f.quad(0, 1.0f);    // A, opaque
    f.quad(20, 0.5f);   // B, over A
    f.quad(40, 1.0f);   // C, opaque, over B
    f.quad(60, 0.25f);  // D
    f.renderer->flush();
    ASSERT_EQ(f.backend->batches.size(), 2u);
    const TriangleBatch& opaque = f.backend->batches[0];
    const TriangleBatch& rest = f.backend->batches[1];
    EXPECT_EQ(opaque.state.depth, DepthUse::Write);
    EXPECT_EQ(rest.state.depth, DepthUse::Test);
    ASSERT_EQ(opaque.indices.size(), 12u);
    ASSERT_EQ(rest.indices.size(), 12u);
    // C's triangles, the later first, then A's: front to back.
    const auto zOf = [](const TriangleBatch& b, size_t triangle) { return b.vertices[b.indices[triangle * 3]].z; };
    const auto xOf = [](const TriangleBatch& b, size_t triangle) { return b.vertices[b.indices[triangle * 3]].x; };
    EXPECT_GE(xOf(opaque, 0), 40.0f);
    EXPECT_GE(xOf(opaque, 1), 40.0f);
    EXPECT_LT(xOf(opaque, 2), 40.0f);
    EXPECT_EQ(opaque.indices[0], 4u + 0u) << "C's second triangle (0, 2, 3) comes first";
    const float zA = zOf(opaque, 2), zB = zOf(rest, 0), zC = zOf(opaque, 0), zD = zOf(rest, 2);
    EXPECT_TRUE(zA > zB && zB > zC && zC > zD) << zA << " " << zB << " " << zC << " " << zD;
    EXPECT_LT(zA, 1.0f) << "in front of the cleared depth";
    EXPECT_GT(zD, 0.0f);
    // B before D, as drawn.
    EXPECT_LT(xOf(rest, 0), xOf(rest, 2));
}

TEST(DepthOrder, WithNothingOpaqueSinceTheClearNothingIsTested) {
    Fixture f(24);
    f.renderer->setSmooth(true);
    f.renderer->clear(0, 0, 0);
    f.quad(0, 0.5f);
    f.renderer->flush();
    f.quad(10, 1.0f);  // opaque: from here on the depth counts
    f.quad(20, 0.5f);
    f.renderer->flush();
    ASSERT_EQ(f.backend->batches.size(), 3u);
    EXPECT_EQ(f.backend->batches[0].state.depth, DepthUse::Off);
    EXPECT_EQ(f.backend->batches[1].state.depth, DepthUse::Write);
    EXPECT_EQ(f.backend->batches[2].state.depth, DepthUse::Test);
    f.renderer->clear(0, 0, 0);
    f.quad(0, 0.5f);
    f.renderer->flush();
    ASSERT_EQ(f.backend->batches.size(), 4u);
    EXPECT_EQ(f.backend->batches[3].state.depth, DepthUse::Off) << "the clear wiped the depth";
}

TEST(DepthOrder, NoDepthWithoutABufferBeforeTheFirstClearOrWithTheOrderOff) {
    struct Case {
        const char* name;
        int bits;
        bool order;
        bool cleared;
    };
    const Case cases[] = {{"no depth buffer", 0, true, true},
                          {"before the first clear", 24, true, false},
                          {"order off", 24, false, true}};
    for (const Case& c : cases) {
        Fixture f(c.bits, c.order);
        if (c.cleared) f.renderer->clear(0, 0, 0);
        f.quad(0, 1.0f);
        f.quad(20, 1.0f);
        f.renderer->flush();
        ASSERT_EQ(f.backend->batches.size(), 1u) << c.name;
        EXPECT_EQ(f.backend->batches[0].state.depth, DepthUse::Off) << c.name;
        EXPECT_EQ(f.backend->batches[0].vertices[0].z, 7.0f) << c.name << ": z is the caller's";
    }
}

TEST(DepthOrder, WhenTheStepsRunOutWhatIsHeldIsDrawnAndTheRestFollowsInOrder) {
    Fixture f(8);  // 255 steps: primitives 1 to 254, the cleared depth on the last
    f.renderer->clear(0, 0, 0);
    for (int i = 0; i < 300; ++i) f.quad(static_cast<float>(i % 5), 1.0f);
    f.renderer->flush();
    ASSERT_EQ(f.backend->batches.size(), 2u);
    EXPECT_EQ(f.backend->batches[0].state.depth, DepthUse::Write);
    EXPECT_EQ(f.backend->batches[0].indices.size(), 254u * 6u);
    EXPECT_EQ(f.backend->batches[1].state.depth, DepthUse::Off);
    EXPECT_EQ(f.backend->batches[1].indices.size(), 46u * 6u);
    // The first primitive farthest, the 254th still in front of nothing but the near end.
    EXPECT_GT(f.backend->batches[0].vertices.front().z, f.backend->batches[0].vertices.back().z);
    EXPECT_GT(f.backend->batches[0].vertices.back().z, 0.0f);
}

TEST(DepthOrder, ABlendedPrimitiveUnderHalfALevelOfAlphaAtEveryCornerIsLeftOut) {
    Fixture f(0);
    f.quad(0, 0.0f);  // written as it is: drawn
    f.renderer->setSmooth(true);
    f.quad(0, 0.0f);    // blended at alpha 0: changes nothing
    f.quad(0, -0.5f);   // clamped to 0
    f.quad(0, 0.0019f); // under half a level (0.5 / 255): no pixel moves
    f.quad(0, 0.002f);  // faint, but drawn
    f.renderer->flush();
    size_t triangles = 0;
    for (const TriangleBatch& b : f.backend->batches) triangles += b.indices.size() / 3;
    EXPECT_EQ(triangles, 4u);
}

}  // namespace
