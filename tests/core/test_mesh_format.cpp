// Mesh text: the header, frame and vertex line formats with scanf's rules, malformed, forged and empty
// input, loading by name, and the mesh's jitter/restore state with the order of its random draws.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/Exception.h"
#include "platform/Random.h"
#include "platform/TickSource.h"
#include "resources/Mesh.h"
#include "resources/MeshAnimation.h"
#include "time/Clock.h"

namespace {

std::unique_ptr<MeshAnimation> parsed(const std::string& text) {
    auto animation = std::make_unique<MeshAnimation>();
    animation->parse(text.data(), text.size());
    return animation;
}

// One header line for the animation, one line per frame with its mesh count, one per mesh with its
// vertex count, then that many vertex lines. A count of 0, as in the second mesh, is followed by
// none.
const char* const wellFormed =
    "frames=2, restIndex=1\r\n"
    " meshes=2, time=0\r\n"
    "  vertices=3\r\n"
    "  x=10.5,y=20\r\n"
    "  x=-3,y=4.25\r\n"
    "  x=1e2,y=+7\r\n"
    "  vertices=0\r\n"
    " meshes=1, time=450\r\n"
    "  vertices=1\r\n"
    "  x=0.125,y=640\r\n";

TEST(MeshFormat, ReadsFramesMeshesVerticesAndSetsJitterFromTheRestIndex) {
    auto a = parsed(wellFormed);
    ASSERT_EQ(a->frameCount(), 2u);
    EXPECT_EQ(a->restIndex(), 1);
    EXPECT_EQ(a->frame(0).time(), 0);
    EXPECT_EQ(a->frame(1).time(), 450);
    ASSERT_EQ(a->frame(0).meshCount(), 2u);
    ASSERT_EQ(a->frame(1).meshCount(), 1u);

    const auto& v = a->frame(0).mesh(0).restVertices();
    ASSERT_EQ(v.size(), 3u);
    const float expected[3][2] = {{10.5f, 20}, {-3, 4.25f}, {100, 7}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_EQ(v[i].y, expected[i][1]) << i;
    }
    EXPECT_EQ(a->frame(0).mesh(0).currentVertices().size(), 3u) << "parse ends with reset";
    EXPECT_TRUE(a->frame(0).mesh(1).restVertices().empty());
    EXPECT_EQ(a->frame(1).mesh(0).restVertices()[0].y, 640.0f);

    EXPECT_FALSE(a->frame(0).mesh(0).isJittering());
    EXPECT_FALSE(a->frame(0).mesh(1).isJittering());
    // With restIndex=1 frame 1 starts out jittering and frame 0 does not; in the next test
    // restIndex=0 makes frame 0 jitter.
    EXPECT_TRUE(a->frame(1).mesh(0).isJittering());
}

TEST(MeshFormat, WhitespaceIsOptionalAndLineFeedsAloneEndLines) {
    // Blanks before a number are skipped even inside a vertex line, so "x= 3" reads 3.
    auto a = parsed("frames=1,restIndex=0\nmeshes=1,time=7\n\tvertices=2\nx=1,y=2\n    x= 3,y= -4");
    ASSERT_EQ(a->frameCount(), 1u);
    EXPECT_EQ(a->restIndex(), 0);
    EXPECT_EQ(a->frame(0).time(), 7);
    const auto& v = a->frame(0).mesh(0).restVertices();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[1].x, 3.0f);
    EXPECT_EQ(v[1].y, -4.0f);
    EXPECT_TRUE(a->frame(0).mesh(0).isJittering());
}

TEST(MeshFormat, UnmatchedVertexLinesAppendWhatTheyReadAndZeroForTheRest) {
    struct Case {
        const char* line;
        float x, y;
    };
    // Reading stops at the first mismatch and keeps what it has: in "x=5, y=6" the blank before y
    // breaks the pattern after 5 was read, so y is 0. Infinite, NaN and overflowing numbers count
    // as mismatches too, so the valid y=1 after x=1e999 is not read.
    for (Case c : {Case{"x=5,y=6", 5, 6}, Case{"X=5,y=6", 0, 0}, Case{"x=5, y=6", 5, 0}, Case{"x =5,y=6", 0, 0},
                   Case{"x=inf,y=6", 0, 0}, Case{"x=nan,y=1", 0, 0}, Case{"x=1e999,y=1", 0, 0},
                   Case{"x=2,y=-inf", 2, 0}, Case{"", 0, 0}, Case{"x=.5,y=-.25e1", 0.5f, -2.5f}}) {
        const std::string text = std::string("frames=1, restIndex=5\n meshes=1, time=0\n vertices=1\n") + c.line + "\n";
        auto a = parsed(text);
        ASSERT_EQ(a->frame(0).meshCount(), 1u) << c.line;
        const auto& v = a->frame(0).mesh(0).restVertices();
        ASSERT_EQ(v.size(), 1u) << c.line;
        EXPECT_EQ(v[0].x, c.x) << c.line;
        EXPECT_EQ(v[0].y, c.y) << c.line;
    }
}

TEST(MeshFormat, BrokenHeadersAndCountsGiveNothingRatherThanGarbage) {
    struct Case {
        const char* text;
        size_t frames;
        int32_t restIndex;
    };
    // What is not reached keeps its default, 0 frames or restIndex -1, but what came before
    // counts: a blank before the comma still gives one frame and loses only the rest index, while
    // a count of -3 means no frames and restIndex is read all the same. Unlike mesh lines, this
    // first line may not start with a blank.
    for (Case c : {Case{"", 0, -1}, Case{"frames =2, restIndex=1\n", 0, -1}, Case{" frames=2, restIndex=1\n", 0, -1},
                   Case{"frames=-3, restIndex=1\n", 0, 1}, Case{"frames=1 ,restIndex=4\n meshes=0, time=0\n", 1, -1},
                   Case{"frames=1, restIndex=x\n", 1, -1}}) {
        auto a = parsed(c.text);
        EXPECT_EQ(a->frameCount(), c.frames) << c.text;
        EXPECT_EQ(a->restIndex(), c.restIndex) << c.text;
    }
    // Negative and unreadable mesh and vertex counts mean none; the next line is read as what follows.
    auto a = parsed("frames=2, restIndex=0\n meshes=-1, time=5\n meshes=1, time=abc\n vertices=-4\n");
    // Frame 0 takes no lines beyond its own because its mesh count is -1, so the next line becomes
    // frame 1 and vertices=-4 belongs to that frame's only mesh.
    ASSERT_EQ(a->frameCount(), 2u);
    EXPECT_EQ(a->frame(0).meshCount(), 0u);
    EXPECT_EQ(a->frame(0).time(), 5);
    EXPECT_EQ(a->frame(1).meshCount(), 1u);
    EXPECT_EQ(a->frame(1).time(), 0) << "an unreadable time counts as 0";
    EXPECT_TRUE(a->frame(1).mesh(0).restVertices().empty());
}

TEST(MeshFormat, TheLastLineWithoutALineFeedIsReadAgainForEveryItemStillCounted) {
    // The frame line has no line feed, so the reader stays on it: the mesh reads it as its count line.
    auto a = parsed("frames=1, restIndex=1\n meshes=1, time=3");
    ASSERT_EQ(a->frameCount(), 1u);
    ASSERT_EQ(a->frame(0).meshCount(), 1u);
    EXPECT_TRUE(a->frame(0).mesh(0).restVertices().empty());
    // Three vertices claimed on the last line: three copies of it.
    a = parsed("frames=1, restIndex=1\n meshes=1, time=3\n vertices=3\n x=8,y=9");
    const auto& v = a->frame(0).mesh(0).restVertices();
    ASSERT_EQ(v.size(), 3u);
    for (const Point2& p : v) {
        EXPECT_EQ(p.x, 8.0f);
        EXPECT_EQ(p.y, 9.0f);
    }
    // The same for frames: three frames read from one unterminated frame line.
    a = parsed("frames=3, restIndex=1\n meshes=0, time=7");
    ASSERT_EQ(a->frameCount(), 3u);
    for (size_t f = 0; f < 3; ++f) EXPECT_EQ(a->frame(f).time(), 7) << f;
}

TEST(MeshFormat, ForgedCountsStopAtTheRoomOfOneAnimation) {
    // Counts near the int32 limit from a few bytes: read as written until the items would take more
    // than the room one text is given, then cut short.
    auto a = parsed("frames=2000000000, restIndex=1\n meshes=99999999999, time=0\n vertices=2147483647\n x=1,y=1\n");
    // The vertices of the first mesh use up the room, so the second mesh and second frame that the
    // counts ask for are not made.
    ASSERT_EQ(a->frameCount(), 1u);
    ASSERT_EQ(a->frame(0).meshCount(), 1u);
    const auto& v = a->frame(0).mesh(0).restVertices();
    EXPECT_GT(v.size(), MeshText::RoomBytes / Mesh::VertexBytes - 100) << "a forged count is honoured up to the room";
    EXPECT_LE(v.size() * Mesh::VertexBytes, MeshText::RoomBytes);
    EXPECT_EQ(v[0].x, 1.0f);
    // This text ends with a line feed, so the reader has passed its last line and does not repeat
    // it as in the test above.
    EXPECT_EQ(v[1].x, 0.0f) << "past the text, a vertex line reads nothing";
}

TEST(MeshFormat, LoadReadsByNameAndReportsAMissingFile) {
    const std::string path = ::testing::TempDir() + "mesh_format_cloud.txt";
    // Binary mode keeps the text's CR LF pairs as they are on a platform that would otherwise
    // expand line feeds.
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs(wellFormed, file);
    std::fclose(file);
    MeshAnimation a;
    a.load(path);
    EXPECT_EQ(a.frameCount(), 2u);
    EXPECT_EQ(a.frame(1).mesh(0).restVertices()[0].x, 0.125f);
    std::remove(path.c_str());

    MeshAnimation missing;
    try {
        missing.load("data/clouds/no_such_cloud.txt");
        ADD_FAILURE() << "no error for a missing file";
    } catch (const prcore::Exception& e) {
        EXPECT_NE(e.message().find("data/clouds/no_such_cloud.txt"), std::string::npos) << e.message();
    }
}

// Puts the clock at a known 100 ms: restart makes the source's 5000 the zero point, and update
// takes in the 100 added after it. The source must be installed before restart, and removed at the
// end because it dies with the fixture.
class MeshStateTest : public ::testing::Test {
protected:
    platform::SteppedTickSource ticks;
    void SetUp() override {
        platform::setTickSource(&ticks);
        ticks.set(5000);
        Clock::instance().restart();
        ticks.advance(100);
        Clock::instance().update();
    }
    void TearDown() override { platform::setTickSource(nullptr); }

    static Mesh triangle() {
        Mesh mesh;
        mesh.addVertex(1, 2);
        mesh.addVertex(3, 4);
        mesh.addVertex(5, 6);
        // Comes after the vertices, as it gives the current positions their start from the rest
        // positions just added.
        mesh.reset();
        return mesh;
    }
};

TEST_F(MeshStateTest, JitterDrawsCountThenIndexDxDyAndWaitsUpToNineMilliseconds) {
    Mesh mesh = triangle();
    EXPECT_FALSE(mesh.jitterDue()) << "not jittering after reset";
    mesh.setJitter(true);
    // Due at once, since reset left the next jitter time at 0 and the clock stands at 100.
    EXPECT_TRUE(mesh.jitterDue());
    // With seed 1 the draws are 41, 18467, 6334, 26500, 19169, 15724, 11478, 29358: k = 41 % 3 = 2;
    // vertex 2 moves by (+4, -4) tenths, then vertex 2 again by (0, 0); the wait is 29358 % 10 = 8 ms.
    crt::srand(1);
    // Eight numbers are used: one for the count, three for each of the two moves and one for the
    // wait. The moves agree with draw % 11 - 5 in tenths: 6334 gives 4 and 26500 gives -4, so x
    // goes from 5 to 5.4 and y from 6 to 5.6.
    mesh.jitter();
    const auto& v = mesh.currentVertices();
    EXPECT_EQ(v[0].x, 1.0f);
    EXPECT_EQ(v[1].y, 4.0f);
    EXPECT_FLOAT_EQ(v[2].x, 5.4f);
    EXPECT_FLOAT_EQ(v[2].y, 5.6f);
    EXPECT_EQ(mesh.nextJitterTime(), 108);
    EXPECT_FALSE(mesh.jitterDue());
    ticks.advance(8);
    Clock::instance().update();
    EXPECT_FALSE(mesh.jitterDue()) << "due only once the clock is past the wait";
    ticks.advance(1);
    Clock::instance().update();
    EXPECT_TRUE(mesh.jitterDue());
}

TEST_F(MeshStateTest, RestoreGivesBackTheValuesReadAndEmptyMeshesDoNotJitter) {
    Mesh mesh = triangle();
    mesh.setJitter(true);
    crt::srand(3);
    for (int i = 0; i < 200; ++i) mesh.jitter();
    // At rest the x values sum to 1 + 3 + 5 = 9, so another sum proves that something moved;
    // without that the checks after restore would show nothing.
    EXPECT_NE(mesh.currentVertices()[0].x + mesh.currentVertices()[1].x + mesh.currentVertices()[2].x, 9.0f);
    mesh.restore();
    EXPECT_TRUE(mesh.isJittering()) << "restore leaves jittering alone";
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(mesh.currentVertices()[i].x, mesh.restVertices()[i].x);
        EXPECT_EQ(mesh.currentVertices()[i].y, mesh.restVertices()[i].y);
    }
    mesh.reset();
    EXPECT_FALSE(mesh.isJittering());
    EXPECT_EQ(mesh.nextJitterTime(), 0);

    Mesh empty;
    empty.setJitter(true);
    crt::srand(1);
    empty.jitter();
    EXPECT_EQ(crt::rand(), 41) << "an empty mesh draws no random numbers";
}

TEST_F(MeshStateTest, RestoreSomePicksAmongTheFirstKMeshesOnly) {
    std::string text = "frames=1, restIndex=0\n meshes=4, time=0\n";
    for (int i = 0; i < 4; ++i) text += " vertices=3\n x=0,y=0\n x=10,y=0\n x=0,y=10\n";
    auto a = parsed(text);
    MeshFrame& frame = a->frame(0);
    ASSERT_EQ(frame.meshCount(), 4u);
    crt::srand(11);
    for (size_t m = 0; m < 4; ++m)
        for (int i = 0; i < 100; ++i) frame.mesh(m).jitter();
    auto atRest = [&](size_t m) {
        const auto& c = frame.mesh(m).currentVertices();
        const auto& r = frame.mesh(m).restVertices();
        for (size_t i = 0; i < c.size(); ++i)
            if (c[i].x != r[i].x || c[i].y != r[i].y) return false;
        return true;
    };
    // The checks below depend on this: a mesh still at rest would look as if it had been restored.
    for (size_t m = 0; m < 4; ++m) ASSERT_FALSE(atRest(m)) << m;
    // Seed 1: k = 41 % 4 + 1 = 2, then indices 18467 % 2 = 1 and 6334 % 2 = 0.
    crt::srand(1);
    // Each index is a draw modulo k, so with k = 2 meshes 2 and 3 cannot be picked. The draws are
    // independent and may name the same mesh twice, in which case fewer than k are restored.
    frame.restoreSome();
    EXPECT_TRUE(atRest(0));
    EXPECT_TRUE(atRest(1));
    EXPECT_FALSE(atRest(2));
    EXPECT_FALSE(atRest(3));
    EXPECT_EQ(crt::rand(), 26500) << "exactly three numbers drawn";
}

}  // namespace
