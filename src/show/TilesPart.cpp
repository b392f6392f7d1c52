/*
 * Cuts six walls of tiles, schedules their start, stop and mixed commands at the cue times, and
 * paints each wall while its time window is open. Walls A and B share the yellow painter, C, D and
 * E the blue one. On each frame the zoom track feeds the blue painter and the bars, and the shake
 * track feeds the blue walls. These two tracks start in onActivate, the life track already in
 * build. The ants are placed in build and stepped last, so they crawl over the tiles.
 */
#include "show/TilesPart.h"

#include <iterator>
#include <string>

#include "platform/Random.h"
#include "render/DrawHelpers.h"
#include "render/Renderer.h"
#include "resources/ImageCache.h"
#include "show/CueTables.h"
#include "show/QuitCommand.h"
#include "time/Command.h"
#include "time/Clock.h"

namespace {

// The array length is deduced from the argument, so a cue can be added to or taken from a table
// without a count to keep in step.
template <size_t N>
std::vector<int32_t> timesOf(const int32_t (&times)[N]) {
    return std::vector<int32_t>(std::begin(times), std::end(times));
}

const int32_t wallATimes[] = {11,    75,    156,   220,   281,   348,   412,   476,   539,
                              606,   49052, 54273, 54447, 54532, 54619, 76001, 76097};
// The four cues from 54273 to 54619 also stand in wall A's table, so both yellow walls start
// together there.
const int32_t wallBTimes[] = {1477,  2475,  2600,  4481,  4600,  9845,  10475, 12460, 19818, 20062, 34118,
                              34243, 34356, 34475, 36336, 36501, 42747, 47548, 54273, 54447, 54532, 54619};
const int32_t wallCStarts[] = {8478,  12109, 14727, 15127, 15455, 15600, 15743, 16047, 17786, 17928, 17946, 17986,
                               18076, 18105, 18271, 18462, 25385, 26697, 27086, 27373, 28824, 28934, 29834, 32156};
// The last stop, at 33866, comes before 36519, when draw gives up painting wall C.
const int32_t wallCStops[] = {16692, 17008, 17345, 17592, 19020, 20302, 20593, 20929, 21342, 23083, 23388,
                              23661, 24769, 30188, 30923, 31114, 31767, 32728, 33227, 33381, 33526, 33866};
const int32_t wallFTimes[] = {22293, 24369};

const Colour darkGreen{0.0f, 0.41569f, 0.0f, 1.0f};

}  // namespace

void TilesPart::build() {
    // The seeds and the order of the steps below fix the cutting of every wall and the ants' start.
    bars_ = std::make_unique<FlickerBars>(renderer_, Point2{100, 380}, Point2{540, 390}, darkGreen);
    addTimedCommand(new Forward(bars_->spawnCommand()), timesOf(cues::barTimes));

    // The repeated 1.0 holds the zoom until 61000. The last key lies beyond the part's 119460 ms,
    // so 0.3 is not quite reached.
    zoomTrack_.addKey(1.0f, 0);
    zoomTrack_.addKey(1.0f, 61000);
    zoomTrack_.addKey(0.3f, 120000);

    slideTracks_[0] = makeTrack(0.0f, {{0, 0}});
    slideTracks_[1] = makeTrack(0.0f, {{0, 0}, {100, 30000}});
    // Keys are value first, then time. The pair at 15200 and 15201 makes a jump from 200 to 0
    // instead of a slide. Walls C and D both take this track, so a change here moves both.
    slideTracks_[2] = makeTrack(400.0f, {{200, 0}, {200, 15200}, {0, 15201}, {0, 16000}, {50, 20000},
                                         {50, 36000}, {400, 37000}, {400, 50000}, {200, 52000}});
    slideTracks_[3] = makeTrack(200.0f, {{200, 0}, {0, 5000}});
    slideTracks_[4] = makeTrack(214.0f, {});
    Track& s1 = *slideTracks_[0];
    Track& s2 = *slideTracks_[1];
    Track& s3Track = *slideTracks_[2];
    Track& s4 = *slideTracks_[3];
    Track& s5 = *slideTracks_[4];

    crt::srand(123);
    yellowPainter_ = std::make_unique<TilePainter>(renderer_, colourFromBytes(255, 255, 47));
    yellowPainter_->setUseFade(true);
    walls_[0] = std::make_unique<TilePanel>(*yellowPainter_, Point2{300, 200}, Point2{340, 240}, 4, s1, false);
    walls_[0]->setActiveMs(5000);
    addTimedCommand(new Forward(walls_[0]->startCommand()), timesOf(wallATimes));

    // Seeding again before each wall keeps its cutting independent of how many random numbers the
    // walls before it used.
    crt::srand(456);
    walls_[1] = std::make_unique<TilePanel>(*yellowPainter_, Point2{285, 185}, Point2{355, 255}, 3, s2, false);
    walls_[1]->setActiveMs(5000);
    addTimedCommand(new Forward(walls_[1]->startCommand()), timesOf(wallBTimes));

    // Started during start-up, when the clock still reads 0, so it runs on this part's clock.
    lifeTrack_.addKey(5000.0f, 0);
    lifeTrack_.addKey(5000.0f, 8000);
    lifeTrack_.addKey(20000.0f, 10000);
    lifeTrack_.execute(0);

    crt::srand(789);
    bluePainter_ = std::make_unique<TilePainter>(renderer_, colourFromBytes(98, 161, 205));
    walls_[2] = std::make_unique<TilePanel>(*bluePainter_, Point2{100, 80}, Point2{540, 360}, 4, s3Track, false);
    walls_[2]->setShake(1.0f);
    walls_[2]->setActiveMs(15000);
    // The same rectangle as wall A; walls D and E leave out wall B's larger one in the same way.
    walls_[2]->addObstacle({300, 200}, {340, 240});
    addTimedCommand(new Forward(walls_[2]->startCommand()), timesOf(wallCStarts));
    addTimedCommand(new Forward(walls_[2]->stopCommand()), timesOf(wallCStops));

    const std::pair<float, int32_t> shakeKeys[] = {{0, 0},      {0, 14000},  {0.9f, 30000},
                                                   {0.9f, 50000}, {1, 55000}, {2, 56000}};
    for (const auto& [value, ms] : shakeKeys) shakeTrack_.addKey(value, ms);

    crt::srand(9);
    walls_[3] = std::make_unique<TilePanel>(*bluePainter_, Point2{100, 80}, Point2{540, 360}, 6, s3Track, false);
    walls_[3]->setActiveMs(4000);
    walls_[3]->addObstacle({285, 185}, {355, 255});
    addTimedCommand(new Forward(walls_[3]->startCommand()), timesOf(cues::wallDStarts));

    crt::srand(111);
    walls_[4] = std::make_unique<TilePanel>(*bluePainter_, Point2{100, 80}, Point2{540, 360}, 9, s4, false);
    walls_[4]->setActiveMs(7000);
    walls_[4]->addObstacle({285, 185}, {355, 255});
    addTimedCommand(new Forward(walls_[4]->mixedCommand()), timesOf(cues::wallEMixed));

    // The ants get no seed of their own: buildAnts goes on with the numbers left after wall F, so
    // a change to that wall's cutting also moves the ants.
    crt::srand(123);
    greenPainter_ = std::make_unique<TilePainter>(renderer_, darkGreen);
    walls_[5] = std::make_unique<TilePanel>(*greenPainter_, Point2{100, 370}, Point2{540, 400}, 2, s5, false);
    walls_[5]->setActiveMs(7000);
    addTimedCommand(new Forward(walls_[5]->startCommand()), timesOf(wallFTimes));

    bindKey(new QuitCommand, 1);

    buildAnts();
}

void TilesPart::buildAnts() {
    const Image* frames[5];
    for (int i = 0; i < 5; ++i)
        frames[i] = ImageCache::instance().get("data/small_ants/frame" + std::to_string(i + 1) + ".png");

    // Emptied first, so that a second build does not add to the old crowd. The reserved 5 and 92
    // make up the 97 ants of the loop, so neither list reallocates.
    firstAnts_.clear();
    moreAnts_.clear();
    firstAnts_.reserve(5);
    moreAnts_.reserve(92);
    for (int k = 0; k < 97; ++k) {
        Point2 low{0, 485}, high{640, 490};  // just below the bottom edge
        // The first five ants draw no number here and come from below. For the others the edge is
        // drawn before the constructor draws the position and heading; swapping the two would
        // change every later ant.
        if (k >= 5) {
            switch (crt::rand() % 3) {
                case 0: low = {0, -20}, high = {640, -10}; break;  // above the top edge
                case 1: break;
                default: low = {-40, 5}, high = {-15, 480}; break;  // left of the left edge
            }
        }
        std::vector<SpriteWanderer>& list = k < 5 ? firstAnts_ : moreAnts_;
        SpriteWanderer& ant = list.emplace_back(low, high);
        ant.setSpeed(0.5f);
        ant.setFrameRate(0.7f);
        ant.setTurnSpread(0.6f);
        ant.setWander(0.2f);
        ant.setSize(0.3f);
        // Each addFrame draws a number, five per ant, and only the last draw, 0 to 4, decides the
        // starting frame.
        for (const Image* frame : frames) ant.addFrame(frame);
    }
}

// Both tracks count from the moment the part becomes current. The seed makes the random numbers
// drawn while it plays independent of those used during start-up.
void TilesPart::onActivate() {
    zoomTrack_.execute(0);
    shakeTrack_.execute(0);
    crt::srand(666);
}

void TilesPart::draw() {
    const int32_t now = Clock::instance().elapsedMs();
    renderer_->clear(1.0f, 1.0f, 1.0f);

    TilePanel& wallA = *walls_[0];
    TilePanel& wallB = *walls_[1];
    TilePanel& wallC = *walls_[2];
    TilePanel& wallD = *walls_[3];
    TilePanel& wallE = *walls_[4];
    TilePanel& wallF = *walls_[5];

    wallA.draw();
    wallB.draw();
    // Set after the wall is drawn, so the shake and the active time count from the next frame;
    // wall C's shake below works the same way, while D and E get theirs before drawing.
    wallB.setShake(0.0f);
    wallB.setActiveMs(static_cast<int32_t>(lifeTrack_.currentValue()));

    if (now < 36519) {
        wallC.draw();
        wallC.setShake(shakeTrack_.currentValue());
    }
    if (now < 60000) {
        bluePainter_->setZoom(zoomTrack_.currentValue());
        wallD.setShake(shakeTrack_.currentValue());
        wallD.draw();
    }
    // Between 50000 and 60000 walls D and E are both drawn, so E takes over without a gap.
    if (now > 50000) {
        bluePainter_->setZoom(zoomTrack_.currentValue());
        wallE.setShake(shakeTrack_.currentValue());
        wallE.draw();
    }
    if (now > 99000) {
        bluePainter_->setZoom(zoomTrack_.currentValue());
        // One extra start-or-stop per clock tick of this frame.
        for (int32_t i = 0; i < Clock::instance().deltaTicks(); ++i) wallE.mixedOne();
    }
    wallF.draw();

    if (now > 55000) {
        bars_->setZoom(zoomTrack_.currentValue());
        bars_->draw();
    }

    // Texturing is on for the ants alone and off again before the next frame's tiles. Until their
    // time comes the ants are not stepped and wait at their starting points outside the screen.
    renderer_->setTexturing(true);
    if (now >= 80000)
        for (SpriteWanderer& ant : firstAnts_) ant.step(renderer_);
    if (now >= 95000)
        for (SpriteWanderer& ant : moreAnts_) ant.step(renderer_);
    renderer_->setTexturing(false);
}
