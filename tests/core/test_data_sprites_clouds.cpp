// The generated pictures and cloud drawings as the show reads them from data.rulo: the ant frames
// through the image cache, the cloud files through the mesh animation parser, and the clouds'
// placement under the clouds part's position tracks.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../../tools/clouds/CloudDrawer.h"
#include "platform/MemoryStream.h"
#include "resources/Archive.h"
#include "resources/FileSystem.h"
#include "resources/ImageCache.h"
#include "resources/MeshAnimation.h"

namespace {

// Reads data.rulo from the build directory through the show's own loaders and judges the pixels,
// vertices and frame times that come out. One Archive, opened on the first call and kept until the
// process ends, serves all the tests. Pictures pass from it through FileSystem and ImageCache;
// cloud files pass through parseFromArchive into a MeshAnimation. The parsed clouds are then
// compared with the counts cloudPlan gives, and placed on screen with tracks written out in the
// last test.
Archive& dataArchive() {
    static Archive archive(RULO_BUILD_DIR "/data.rulo");
    return archive;
}

// Pixels are 32-bit words with the alpha in the top byte, in rows of width() words without
// padding; x and y must lie inside the image.
uint32_t alphaOf(const Image& image, int x, int y) { return image.pixels()[y * image.width() + x] >> 24; }

}  // namespace

TEST(DataSprites, AntFramesDecodeAsWhiteAntiAliasedAntsHeadFirst) {
    FileSystem files;
    files.addOpener(&dataArchive());
    ImageCache cache(files);
    for (const auto& [set, size] : {std::pair<std::string, int>{"small_ants", 16}, {"test_ants", 32}}) {
        std::vector<std::vector<uint32_t>> frames;
        for (int f = 1; f <= 5; ++f) {
            const std::string name = "data/" + set + "/frame" + std::to_string(f) + ".png";
            SCOPED_TRACE(name);
            Image* image = cache.get(name);
            ASSERT_NE(image, nullptr);
            // The two size checks stop the test on a mismatch, because the loops below use size as
            // both the limit and the row stride.
            ASSERT_EQ(image->width(), size);
            ASSERT_EQ(image->height(), size);
            const int last = size - 1;
            EXPECT_EQ(alphaOf(*image, 0, 0) + alphaOf(*image, last, 0) + alphaOf(*image, 0, last) + alphaOf(*image, last, last), 0u);
            double coverage = 0.0;
            int partial = 0;
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x) {
                    const uint32_t p = image->pixels()[y * size + x];
                    const uint32_t a = p >> 24;
                    // Fully transparent pixels may hold any colour.
                    if (a > 0) {
                        EXPECT_EQ(p & 0xFFFFFFu, 0xFFFFFFu) << "ant pixel not white at " << x << "," << y;
                    }
                    partial += a > 0 && a < 255;
                    // Sums alpha as a share of full pixels, so a half-covered edge pixel adds
                    // about 0.5. For the 16-pixel set the limits below come to 25.6 and 153.6.
                    coverage += a / 255.0;
                }
            }
            EXPECT_GT(coverage, 0.1 * size * size) << "too little ant";
            EXPECT_LT(coverage, 0.6 * size * size) << "too much ant";
            EXPECT_GT(partial, size / 2) << "edges are not smoothed";
            // Head first: the show draws the first row ahead in the direction of travel. The
            // first rows the ant reaches hold the two antenna tips, off the middle; the last hold
            // the abdomen's rounded end, on the middle.
            const auto reached = [&](int y) {
                // A row counts only once some pixel is above alpha 64, about a quarter, so a faint
                // smoothed fringe is not taken for the ant's end.
                uint32_t most = 0;
                for (int x = 0; x < size; ++x) most = std::max(most, alphaOf(*image, x, y));
                return most > 64;
            };
            int top = 0, bottom = size - 1;
            while (top < size && !reached(top)) ++top;
            while (bottom > 0 && !reached(bottom)) --bottom;
            // In an empty picture top runs to size and bottom to 0, so this stops the test before
            // a row outside the image is read.
            ASSERT_LT(top, bottom);
            // The sizes are even, so the middle is two columns, 7 and 8 for size 16. Taking the
            // larger alpha at the top requires both to be faint there; taking the smaller at the
            // bottom requires both to be solid.
            const int c = size / 2;
            EXPECT_LE(std::max(alphaOf(*image, c - 1, top), alphaOf(*image, c, top)), 64u) << "row " << top;
            EXPECT_GT(std::min(alphaOf(*image, c - 1, bottom), alphaOf(*image, c, bottom)), 64u) << "row " << bottom;
            frames.emplace_back(image->pixels(), image->pixels() + size * size);
        }
        // Only neighbours are compared, so frames further apart may be alike.
        for (size_t f = 1; f < frames.size(); ++f) EXPECT_NE(frames[f], frames[f - 1]) << set << ": frames " << f << " and " << f + 1 << " are equal";
    }
}

namespace {

struct Key {
    float ms, value;
};
// Linear between keys, and held at the first and last value outside them. Keys must be non-empty
// and in rising time. An x track from -25 at 0 to -125 at 10000 gives -75 at 5000.
float trackAt(const std::vector<Key>& keys, float ms) {
    if (ms <= keys.front().ms) return keys.front().value;
    for (size_t i = 1; i < keys.size(); ++i)
        if (ms <= keys[i].ms)
            return keys[i - 1].value + (keys[i].value - keys[i - 1].value) * (ms - keys[i - 1].ms) / (keys[i].ms - keys[i - 1].ms);
    return keys.back().value;
}

struct CloudCase {
    const char* file;
    int plan;
    std::vector<Key> alpha, x, y;
};

// Returns null, with raw untouched, when the archive has no such file. Otherwise raw keeps the
// file's bytes, which the line-ending check needs besides the parsed result.
std::unique_ptr<MeshAnimation> parseFromArchive(const std::string& name, std::string& raw) {
    std::unique_ptr<prcore::MemoryStream> stream(dataArchive().open(name));
    if (!stream) return nullptr;
    raw.assign(reinterpret_cast<const char*>(stream->data()), static_cast<size_t>(stream->size()));
    auto animation = std::make_unique<MeshAnimation>();
    animation->parse(raw.data(), raw.size());
    return animation;
}

}  // namespace

TEST(DataClouds, FilesParseIntoTheFramesAndMeshesTheDrawerWrote) {
    for (int number : {1, 2}) {
        const std::string name = "data/clouds/cloud" + std::to_string(number) + ".txt";
        SCOPED_TRACE(name);
        std::string raw;
        const auto animation = parseFromArchive(name, raw);
        ASSERT_NE(animation, nullptr);
        for (size_t i = 0; i < raw.size(); ++i)
            if (raw[i] == '\n') {
                ASSERT_TRUE(i > 0 && raw[i - 1] == '\r') << "bare line feed at byte " << i;
            }

        const clouds::CloudPlan plan = clouds::cloudPlan(number);
        // Has to stop on a mismatch, since the loop below indexes the parsed frames by the plan's
        // count.
        ASSERT_EQ(animation->frameCount(), static_cast<size_t>(plan.frameCount()));
        EXPECT_EQ(animation->restIndex(), plan.restIndex());
        EXPECT_GT(plan.frameCount(), plan.restIndex() + 1) << "the rest loop needs several frames";
        for (int f = 0; f < plan.frameCount(); ++f) {
            MeshFrame& frame = animation->frame(static_cast<size_t>(f));
            EXPECT_EQ(frame.meshCount(), static_cast<size_t>(plan.meshesInFrame(f))) << "frame " << f;
            if (f > 0) {
                EXPECT_GT(frame.time(), animation->frame(static_cast<size_t>(f - 1)).time()) << "frame " << f;
            }
            for (size_t m = 0; m < frame.meshCount(); ++m) {
                const size_t vertices = frame.mesh(m).restVertices().size();
                EXPECT_GE(vertices, 3u);
                EXPECT_LT(vertices, 1000u);
                // Checked both ways: no mesh may jitter before the rest index, and each must from
                // there on.
                EXPECT_EQ(frame.mesh(m).isJittering(), f >= plan.restIndex()) << "frame " << f;
            }
        }
    }
}

TEST(DataClouds, EachCloudStaysInTheSkyOnScreenWhileItIsVisible) {
    // The clouds part's three clouds: their drawing and their alpha, x and y tracks.
    const CloudCase cases[] = {
        {"data/clouds/cloud2.txt", 2, {{0, 0}, {100, 0.95f}, {500, 1}, {5000, 1}, {9000, 0}}, {{0, -25}, {10000, -125}}, {{0, 75}}},
        {"data/clouds/cloud1.txt", 1, {{0, 0}, {300, 0.95f}, {500, 1}, {17000, 1}, {20000, 0}}, {{0, 100}, {30000, 0}},
         {{0, 20}, {30000, 10}}},
        {"data/clouds/cloud2.txt", 2, {{0, 0}, {300, 0.55f}, {2500, 1}, {8000, 1}, {12000, 0}}, {{0, 300}, {30000, 200}}, {{0, 120}}},
    };
    for (const CloudCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " at x " + std::to_string(c.x.front().value));
        std::string raw;
        const auto animation = parseFromArchive(c.file, raw);
        ASSERT_NE(animation, nullptr);
        ASSERT_GT(animation->frameCount(), 0u);
        // The loop's frames are what shows for most of the time; take the extent of all of them.
        float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
        // A negative rest index is raised to 0 before the cast, which would otherwise turn it into
        // a huge number and skip every frame.
        for (size_t f = static_cast<size_t>(std::max(0, animation->restIndex())); f < animation->frameCount(); ++f) {
            for (size_t m = 0; m < animation->frame(f).meshCount(); ++m) {
                for (const Point2& p : animation->frame(f).mesh(m).restVertices()) {
                    left = std::min(left, p.x);
                    right = std::max(right, p.x);
                    top = std::min(top, p.y);
                    bottom = std::max(bottom, p.y);
                }
            }
        }
        int visible = 0, placedWell = 0;
        for (float t = 0; t < 30000; t += 100) {
            // Samples fainter than a quarter do not count. The first cloud is sampled from 100 to
            // 8000 ms, where its fade reaches exactly 0.25: 80 samples.
            if (trackAt(c.alpha, t) < 0.25f) continue;
            ++visible;
            const float dx = trackAt(c.x, t), dy = trackAt(c.y, t);
            // The width left after clipping to the 640-wide screen, negative when the cloud is
            // wholly outside. A cloud 200 wide needs 170 showing.
            const float shown = std::min(right + dx, 640.0f) - std::max(left + dx, 0.0f);
            const bool onScreen = shown >= 0.85f * (right - left) && top + dy >= 0.0f;
            const bool inTheSky = bottom + dy < 300.0f;  // the grass grows up from y 445
            placedWell += onScreen && inTheSky;
        }
        ASSERT_GT(visible, 0);
        // Integer division rounds the bound down; 80 visible samples need 72 well placed.
        EXPECT_GE(placedWell, visible * 9 / 10) << placedWell << " of " << visible << " samples well placed";
    }
}
