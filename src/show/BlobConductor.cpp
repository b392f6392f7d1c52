/*
 * Moves the ring blob along a path measured in travelled milliseconds and feeds it a corner-count
 * range and a rebuild interval. Timed commands arrive in dispatch(), which starts tracks, notes
 * beat times and switches pointers; update() then reads whatever rate_, the path pointers and the
 * range pointers refer to. Travel grows by rate times frame time, and the path is read at travel
 * minus the last beat's time, so a rate change slows or hurries the blob without touching the path
 * tables. The pace track runs on its own from construction.
 */
#include "show/BlobConductor.h"

#include "time/Clock.h"

namespace {

// The three arc tables are parallel: entry i of each makes one key. The fixed size rejects a table
// that is too long, but one that is too short is silently filled up with zeros.
constexpr int ArcKeyCount = 148;

// The sun's way across the sky: five keys at 0 ms, then x in steps of 5 about every 67.6 ms while
// y climbs to the top (85, x 200 to 270) and sinks again, steeply at both ends.
const int32_t arcTimes[ArcKeyCount] = {
    0, 0, 0, 0, 0, 37, 105, 172, 240, 308, 375, 442, 510, 578,
    645, 713, 780, 848, 915, 983, 1051, 1118, 1186, 1253, 1321, 1388, 1456, 1524,
    1591, 1659, 1726, 1794, 1861, 1929, 1997, 2064, 2132, 2200, 2267, 2334, 2402, 2470,
    2537, 2605, 2672, 2740, 2807, 2875, 2943, 3010, 3078, 3145, 3213, 3280, 3348, 3416,
    3483, 3551, 3618, 3686, 3753, 3821, 3889, 3956, 4024, 4091, 4159, 4226, 4294, 4362,
    4429, 4497, 4564, 4632, 4699, 4767, 4835, 4902, 4970, 5037, 5105, 5172, 5240, 5307,
    5375, 5443, 5510, 5578, 5645, 5713, 5780, 5848, 5916, 5983, 6051, 6118, 6186, 6253,
    6321, 6389, 6456, 6524, 6591, 6659, 6726, 6794, 6862, 6929, 6997, 7064, 7132, 7200,
    7267, 7335, 7402, 7470, 7537, 7605, 7672, 7740, 7808, 7875, 7943, 8010, 8078, 8145,
    8213, 8281, 8348, 8416, 8483, 8551, 8618, 8686, 8754, 8821, 8889, 8956, 9024, 9091,
    9159, 9227, 9294, 9362, 9429, 9497, 9564, 9632,
};
// Entry i is -50 + 5 * i. Entry 50, for example, is x 200 at 3078 ms with y 85, the start of the
// flat top; x passes 640 at 9024 ms.
const int16_t arcXs[ArcKeyCount] = {
    -50, -45, -40, -35, -30, -25, -20, -15, -10, -5, 0, 5, 10, 15,
    20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85,
    90, 95, 100, 105, 110, 115, 120, 125, 130, 135, 140, 145, 150, 155,
    160, 165, 170, 175, 180, 185, 190, 195, 200, 205, 210, 215, 220, 225,
    230, 235, 240, 245, 250, 255, 260, 265, 270, 275, 280, 285, 290, 295,
    300, 305, 310, 315, 320, 325, 330, 335, 340, 345, 350, 355, 360, 365,
    370, 375, 380, 385, 390, 395, 400, 405, 410, 415, 420, 425, 430, 435,
    440, 445, 450, 455, 460, 465, 470, 475, 480, 485, 490, 495, 500, 505,
    510, 515, 520, 525, 530, 535, 540, 545, 550, 555, 560, 565, 570, 575,
    580, 585, 590, 595, 600, 605, 610, 615, 620, 625, 630, 635, 640, 645,
    650, 655, 660, 665, 670, 675, 680, 685,
};
// The first value (533) and the last (512) lie below the 480-high space, so the arc begins and
// ends under the bottom edge.
const int16_t arcYs[ArcKeyCount] = {
    533, 312, 286, 268, 255, 242, 233, 224, 215, 206, 199, 192, 186, 180,
    174, 169, 163, 159, 154, 150, 146, 142, 139, 135, 132, 129, 126, 123,
    120, 117, 115, 112, 110, 108, 105, 103, 102, 100, 98, 97, 95, 94,
    92, 91, 89, 88, 87, 86, 86, 86, 85, 85, 85, 85, 85, 85,
    85, 85, 85, 85, 85, 85, 85, 85, 85, 86, 86, 86, 86, 86,
    86, 87, 87, 88, 89, 89, 90, 91, 92, 93, 93, 94, 95, 96,
    97, 98, 99, 100, 101, 102, 103, 105, 106, 107, 109, 110, 112, 114,
    115, 117, 119, 121, 123, 125, 128, 130, 132, 135, 137, 140, 142, 145,
    148, 151, 154, 158, 162, 166, 170, 175, 179, 184, 189, 195, 200, 206,
    212, 218, 225, 232, 240, 248, 256, 265, 274, 284, 294, 306, 318, 331,
    346, 362, 380, 399, 421, 446, 477, 512,
};

struct RangeKey {
    float value;
    int32_t timeMs;
};

// One corner-count range: each bound is a track with a default and optional keys.
struct RangeSpec {
    float minDefault;
    std::vector<RangeKey> minKeys;
    float maxDefault;
    std::vector<RangeKey> maxKeys;
};

// Built once, on the first call. Row order is playing order, because each range command moves on
// by one row, and the number of rows must stay equal to RangeCount, which dispatch() uses as its
// limit. Keys 1 ms apart, such as 8300 and 8301 in the first row, make a jump instead of a glide.
const std::vector<RangeSpec>& rangeSpecs() {
    static const std::vector<RangeSpec> specs = {
        {5, {{15, 0}, {20, 6000}, {5, 8300}, {24, 8301}}, 10, {{15, 0}, {25, 6000}, {3, 8300}, {15, 8301}}},
        {5, {}, 7, {}},
        {10, {}, 15, {}},
        {5, {}, 10, {}},
        {6, {}, 8, {}},
        {25, {}, 30, {}},
        {20, {{15, 0}, {6, 100}, {5, 2000}}, 15, {{20, 0}, {9, 100}, {30, 2000}}},
        {15, {}, 25, {}},
        {6, {}, 8, {}},
        {15, {}, 30, {}},
        {3, {}, 3, {}},
        {3, {}, 4, {}},
        {4, {{4, 0}, {5, 300}, {6, 600}, {5, 900}, {4, 1200}, {3, 1516}},
         4, {{4, 0}, {7, 300}, {9, 600}, {6, 900}, {4, 1200}, {7, 1350}, {3, 1516}}},
        {6, {}, 8, {}},
        {12, {}, 25, {}},
        {4, {}, 4, {}},
        {8, {}, 8, {}},
        {20, {}, 25, {}},
        {3, {{8, 0}, {12, 700}, {20, 6700}}, 3, {{8, 0}, {12, 700}, {25, 6700}}},
        {20, {}, 20, {}},
        {6, {}, 6, {}},
        {20, {}, 20, {}},
        {10, {}, 10, {}},
        {25, {}, 25, {}},
        {15, {}, 15, {}},
        {15, {{15, 0}, {3, 174}}, 20, {{20, 0}, {3, 174}}},
    };
    return specs;
}

// Turns a command object into a dispatch(k) call and ignores the argument of execute(). The
// conductor owns these objects and cannot be copied, so the plain back pointer stays valid as long
// as they live.
class DispatchCommand : public Command {
public:
    DispatchCommand(BlobConductor* conductor, int32_t k) : conductor_(conductor), k_(k) {}
    void execute(uintptr_t) override { conductor_->dispatch(k_); }

private:
    BlobConductor* conductor_;
    int32_t k_;
};

}  // namespace

// buildRanges() has to come first, since the range pointers are null until there is a track 0 to
// point at, and update() reads through them without a check. Range 0 is started here but
// rangeIndex_ stays 0, so the first range command starts range 0 again.
BlobConductor::BlobConductor(RingBlob* blob) : blob_(blob) {
    buildRanges();
    rangeMin_ = rangeMins_[0].get();
    rangeMax_ = rangeMaxes_[0].get();
    rangeMin_->execute(0);
    rangeMax_->execute(0);
    for (int32_t k = 1; k <= 5; ++k) commands_[k - 1] = std::make_unique<DispatchCommand>(this, k);
    buildPaths();
    buildRates();
    paceTrack_.execute(0);
}

void BlobConductor::buildRanges() {
    static_assert(RangeCount > 0);
    for (const RangeSpec& spec : rangeSpecs()) {
        auto lo = std::make_unique<Track>(spec.minDefault);
        for (const RangeKey& key : spec.minKeys) lo->addKey(key.value, key.timeMs);
        auto hi = std::make_unique<Track>(spec.maxDefault);
        for (const RangeKey& key : spec.maxKeys) hi->addKey(key.value, key.timeMs);
        rangeMins_.push_back(std::move(lo));
        rangeMaxes_.push_back(std::move(hi));
    }
}

void BlobConductor::buildPaths() {
    for (int i = 0; i < ArcKeyCount; ++i) {
        arcX_.addKey(arcXs[i], arcTimes[i]);
        arcY_.addKey(arcYs[i], arcTimes[i]);
    }
    // The single key repeats the track's default, so the spot is 320, 98 at whatever travel it is
    // read.
    spotX_.addKey(320.0f, 0);
    spotY_.addKey(98.0f, 0);
}

void BlobConductor::buildRates() {
    // No call here starts this track, whereas the launch and brake rates are started at the moment
    // they are chosen.
    cruiseRate_.addKey(1.0f, 0);
    cruiseRate_.addKey(100000.0f, 100000);

    launchRate_.addKey(3.0f, 0);
    launchRate_.addKey(1.5f, 300);
    launchRate_.addKey(1.0f, 1000);

    // Reaches a standstill 2000 ms after the slow command. In the clouds part a beat always
    // follows sooner (12329 to 14174, 20282 to 22186) and puts the cruise rate back.
    brakeRate_.addKey(1.0f, 0);
    brakeRate_.addKey(0.8f, 200);
    brakeRate_.addKey(0.6f, 600);
    brakeRate_.addKey(0.3f, 1700);
    brakeRate_.addKey(0.0f, 2000);

    // Each pair is interval first, then time. Both are floats, which hold whole numbers of this
    // size exactly, so the cast of the time loses nothing.
    const float pace[][2] = {{1000000, 0},   {1000000, 304}, {10, 305},    {10, 12294},
                             {1000, 13000},  {6000, 14130},  {10, 14140},  {10, 66291},
                             {10000, 66292}, {10000, 69532}, {10, 69533}};
    for (const auto& key : pace) paceTrack_.addKey(key[0], static_cast<int32_t>(key[1]));
}

void BlobConductor::dispatch(int32_t k) {
    switch (k) {
    case 1:
        rate_ = &cruiseRate_;
        beatTime_ = static_cast<float>(Clock::instance().elapsedMs());
        // Must be tested before beats_ is raised below, or the launch would never be chosen.
        if (beats_ == 0) {
            // The very first beat launches the blob fast, easing to the normal pace within a second.
            launchRate_.execute(0);
            rate_ = &launchRate_;
        }
        // A beat also returns the blob to the arc if a swap had put it on the spot.
        arcX_.execute(0);
        arcY_.execute(0);
        pathX_ = &arcX_;
        pathY_ = &arcY_;
        ++beats_;
        break;
    case 2:
        // Starts the range at rangeIndex_ and then moves the index on, stopping at RangeCount - 1.
        // With 26 ranges, the 26th command plays index 25 and any later one restarts that same
        // range.
        rangeMins_[static_cast<size_t>(rangeIndex_)]->execute(0);
        rangeMaxes_[static_cast<size_t>(rangeIndex_)]->execute(0);
        rangeMin_ = rangeMins_[static_cast<size_t>(rangeIndex_)].get();
        rangeMax_ = rangeMaxes_[static_cast<size_t>(rangeIndex_)].get();
        rangeIndex_ = rangeIndex_ + 1 < RangeCount - 1 ? rangeIndex_ + 1 : RangeCount - 1;
        break;
    case 4:
        brakeRate_.execute(0);
        rate_ = &brakeRate_;
        break;
    case 5:
        // The arc is not restarted on the way back: travel_ went on growing meanwhile, so the blob
        // reappears further along the arc, not where it left.
        if (pathX_ == &arcX_) {
            pathX_ = &spotX_;
            pathY_ = &spotY_;
            spotX_.execute(0);
            spotY_.execute(0);
        } else {
            pathX_ = &arcX_;
            pathY_ = &arcY_;
        }
        break;
    default:
        break;
    }
}

void BlobConductor::update() {
    Clock& clock = Clock::instance();
    travel_ += rate_->currentValue() * static_cast<float>(clock.deltaMs());
    // After a slow-down travel lags behind the clock, and this lifts it to the beat so that the
    // path starts at 0. With a beat at 14174, travel 13000 becomes 14174 and u is 0; travel 14500
    // is left alone and the path starts 326 ms in. It also keeps u from going negative.
    if (travel_ < beatTime_) travel_ = beatTime_;
    const auto u = static_cast<int32_t>(travel_ - beatTime_);

    const auto hi = static_cast<int32_t>(rangeMax_->currentValue());
    const auto lo = static_cast<int32_t>(rangeMin_->currentValue());
    blob_->setPointRange(lo, hi);

    // The path is read at the travelled time u, not at the track's own running time; that is what
    // lets rate_ bend the motion.
    const auto y = static_cast<int32_t>(pathY_->valueAt(u));
    const auto x = static_cast<int32_t>(pathX_->valueAt(u));
    blob_->placeAt(x, y);

    blob_->setRebuildInterval(static_cast<int32_t>(paceTrack_.currentValue()));
}
