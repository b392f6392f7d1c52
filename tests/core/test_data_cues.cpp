// The cue tables the show schedules on and the soundtrack is made from: the values the parts fix
// are present, each table and each run keeps its range and order, and the times of one part can
// all be heard as separate hits.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "show/CueTables.h"

namespace {

// Compares the constant arrays of the cues namespace with figures written out in the tests. Where
// position or order matters, vec copies an array into a vector, so that tables of different
// lengths share one type, and slice cuts runs out of it; where only membership matters, a std::set
// is built instead. No test depends on another having run, so one changed table entry can fail
// several of them.
template <size_t N>
std::vector<int32_t> vec(const int32_t (&table)[N]) {
    return std::vector<int32_t>(table, table + N);
}

// Nothing checks the bounds: from + count must not exceed v.size().
std::vector<int32_t> slice(const std::vector<int32_t>& v, size_t from, size_t count) {
    return std::vector<int32_t>(v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(from + count));
}

struct TableCase {
    const char* name;
    std::vector<int32_t> values;
    // The lengths of these lists set how many entries are compared, so the single end value of
    // barTimes pins its last entry only.
    std::vector<int32_t> begins, ends;
    bool repeatsAllowed;
};

}  // namespace

TEST(CueTables, BeginEndAndOrderAsTheScheduleFixes) {
    const TableCase cases[] = {
        {"blobBeats", vec(cues::blobBeats), {25, 50, 75, 100, 150, 175, 200, 225, 250, 275, 300, 600, 761, 821, 821, 831},
         {20550, 20570, 20600, 20620, 20650}, true},
        {"grassHits", vec(cues::grassHits), {16726, 16846, 16936, 16956, 17097, 17117, 17567, 17587, 17607, 18078, 18308, 18328},
         {79556, 79586, 79606, 80307, 80347}, false},
        {"barTimes", vec(cues::barTimes), {55370, 55600, 55640, 55670, 55780, 55811}, {83230}, false},
        {"wallDStarts", vec(cues::wallDStarts), {40077, 40107, 40148, 40308, 40428, 40468}, {52295, 52415, 52455, 52485}, false},
        {"wallEMixed", vec(cues::wallEMixed), {50432, 50482, 50763, 51784, 51804, 52085}, {99753, 99773, 99803, 99823}, false},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(slice(c.values, 0, c.begins.size()), c.begins);
        EXPECT_EQ(slice(c.values, c.values.size() - c.ends.size(), c.ends.size()), c.ends);
        // An ASSERT leaves the whole test, so after one break in the order the later tables are
        // not looked at.
        for (size_t i = 1; i < c.values.size(); ++i) {
            if (c.repeatsAllowed)
                ASSERT_LE(c.values[i - 1], c.values[i]) << "at " << i;
            else
                ASSERT_LT(c.values[i - 1], c.values[i]) << "at " << i;
        }
    }
}

TEST(CueTables, RunsKeepTheirCountsAndRanges) {
    const std::vector<int32_t> grass = vec(cues::grassHits), bars = vec(cues::barTimes);
    struct Run {
        const char* name;
        std::vector<int32_t> values;
        int32_t first, last;
    };
    // Runs are cut by position and lie end to end, so an entry added to one shifts all the later
    // ones. They also fix the table lengths: grassHits rises strictly and ends on 80347, and that
    // value must sit at index 186, so the table has 50 + 37 + 100 = 187 entries.
    const Run runs[] = {
        {"grass 1", slice(grass, 0, 50), 16726, 23065},
        {"grass 2", slice(grass, 50, 37), 29564, 34472},
        {"grass 3", slice(grass, 87, 100), 45588, 80347},
        {"bars 1", slice(bars, 0, 284), 55370, 71323},
        {"bars 2", slice(bars, 284, 131), 78784, 83230},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.values.front(), r.first);
        EXPECT_EQ(r.values.back(), r.last);
    }
    const std::vector<int32_t> walle = vec(cues::wallEMixed);
    EXPECT_TRUE(std::all_of(walle.begin(), walle.end(), [](int32_t t) { return t >= 50432 && t <= 99823; }));
}

TEST(CueTables, BarTimesHoldTheThreeDrumRolls) {
    const std::set<int32_t> bars(std::begin(cues::barTimes), std::end(cues::barTimes));
    int found = 0;
    // Eight steps of 70 ms with three hits for each of three rolls make the 72 counted below. The
    // first roll's last step, i = 7, is 71042, 71062 and 71092.
    for (int i = 0; i < 8; ++i) {
        for (int32_t t : {70552 + 70 * i, 70572 + 70 * i, 70602 + 70 * i, 81578 + 70 * i, 81598 + 70 * i, 81628 + 70 * i,
                          82249 + 70 * i, 82279 + 70 * i, 82299 + 70 * i}) {
            EXPECT_TRUE(bars.count(t)) << "roll time " << t;
            found += bars.count(t) ? 1 : 0;
        }
    }
    EXPECT_EQ(found, 72);
}

TEST(CueTables, TheBlobHasBeatsAllThroughTheStretchThatUsesThem) {
    // The blob rebuilds only on beats between 7000 and 20000 ms; a gap of a whole beat of the
    // music (500 ms) there would freeze it.
    const std::vector<int32_t> beats = vec(cues::blobBeats);
    for (int32_t t = 7200; t < 20200; t += 100) {
        // The first beat at or after t; the search relies on the rising order tested above. At t =
        // 7200 a beat at 7699 passes and one at 7700 fails.
        const auto it = std::lower_bound(beats.begin(), beats.end(), t);
        ASSERT_NE(it, beats.end());
        EXPECT_LT(*it - t, 500) << "no beat within 500 ms after " << t;
    }
}

// Times of one part closer than 10 ms are played as one hit in the middle, which must then be
// within a few ms of each: such a cluster may span at most 8 ms.
TEST(CueTables, EachPartsTimesCanBeHeardAsSeparateHits) {
    // The set sorts the times and drops repeats, so a time shared by two tables counts as one hit.
    const auto merge = [](std::initializer_list<std::vector<int32_t>> lists) {
        std::set<int32_t> all;
        for (const auto& l : lists) all.insert(l.begin(), l.end());
        return std::vector<int32_t>(all.begin(), all.end());
    };
    const std::vector<std::pair<const char*, std::vector<int32_t>>> parts{
        {"clouds", merge({vec(cues::blobBeats), vec(cues::grassHits), vec(cues::cloudsPartAccents)})},
        {"boxes", merge({vec(cues::boxesPartAccents)})},
        {"tiles", merge({vec(cues::barTimes), vec(cues::wallDStarts), vec(cues::wallEMixed), vec(cues::tilesPartAccents)})},
        {"finale", merge({vec(cues::finalePartAccents)})},
    };
    for (const auto& [name, times] : parts) {
        SCOPED_TRACE(name);
        size_t start = 0;
        // Runs one step past the end to close the last cluster; the size test comes first so that
        // times[i] is not read there. Clusters chain: 100, 106, 112 have gaps under 10 but span
        // 12, which fails.
        for (size_t i = 1; i <= times.size(); ++i) {
            if (i == times.size() || times[i] - times[i - 1] >= 10) {
                EXPECT_LE(times[i - 1] - times[start], 8) << "cluster from " << times[start];
                start = i;
            }
        }
    }
}

TEST(CueTables, AccentsHoldTheScheduleTimesTheMusicMarks) {
    const std::set<int32_t> clouds(std::begin(cues::cloudsPartAccents), std::end(cues::cloudsPartAccents));
    for (int32_t t : {0, 301, 8301, 14174, 23095, 29104, 40314, 40315, 69566, 70053, 70054, 72318, 91000, 44700, 53000, 64000})
        EXPECT_TRUE(clouds.count(t)) << "clouds " << t;
    const std::set<int32_t> boxes(std::begin(cues::boxesPartAccents), std::end(cues::boxesPartAccents));
    for (int32_t t : {0, 928, 969, 1011, 2821, 23584, 25971}) EXPECT_TRUE(boxes.count(t)) << "boxes " << t;
    const std::set<int32_t> tiles(std::begin(cues::tilesPartAccents), std::end(cues::tilesPartAccents));
    for (int32_t t : {11, 606, 76097, 1477, 54619, 8478, 32156, 16692, 33866, 22293, 24369, 80000, 95000})
        EXPECT_TRUE(tiles.count(t)) << "tiles " << t;
    const std::set<int32_t> finale(std::begin(cues::finalePartAccents), std::end(cues::finalePartAccents));
    // Compared as a whole, so an added accent fails here, while the lists above let extra entries
    // through.
    EXPECT_EQ(finale, (std::set<int32_t>{0, 7290, 9473}));
}
