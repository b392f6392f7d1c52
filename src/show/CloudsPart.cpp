/*
 * Sets up a score of timed commands over a panel, a blob, grass, swarms and clouds, and layers
 * them in each frame. build() creates the effects at once but leaves loading the music and the
 * cloud drawings to later build steps; the timeline then drives blob, panel and grass through
 * command objects those effects own. Clouds are handled differently: draw() releases them itself
 * from a stack of times, and their tracks count from the release. onActivate() lines the music up
 * with part time.
 */
#include "show/CloudsPart.h"

#include <iterator>
#include <utility>

#include "render/GradientPanel.h"
#include "render/GrassField.h"
#include "render/Renderer.h"
#include "render/RingBlob.h"
#include "resources/AudioPlayer.h"
#include "resources/MeshAnimation.h"
#include "show/BlobConductor.h"
#include "show/CueTables.h"
#include "show/QuitCommand.h"
#include "show/WingedSwarm.h"
#include "time/Clock.h"
#include "time/Command.h"
#include "time/Track.h"

namespace {

// Loading, playing and seeking all name the stream by this string, so they must keep sharing it.
const char* const music = "rulo_p.mp3";
constexpr uint8_t escapeKey = 1;

}  // namespace

// The colour the frame is cleared to: black until the schedule turns it white at 0 ms.
class CloudsPart::Background {
public:
    void turnWhite() { r = g = b = 1.0f; }
    void draw(Renderer& renderer) const { renderer.clear(r, g, b); }

private:
    float r = 0.0f, g = 0.0f, b = 0.0f;
};

CloudsPart::CloudsPart(Renderer* renderer) : renderer(renderer) {}

// Defined here because the header only forward-declares the classes its unique_ptr members hold,
// and deleting them needs the full types.
CloudsPart::~CloudsPart() = default;

// Gives 0 before build() has made the counter.
int32_t CloudsPart::grassHiddenCount() const { return grassHider_ ? grassHider_->count() : 0; }

void CloudsPart::build() {
    renderer->setSmooth(false);

    background_ = std::make_unique<Background>();
    panel_ = std::make_unique<GradientPanel>();
    // The callback gives the blob ownership of its conductor and keeps a plain pointer in
    // conductor_. It has to have run before the schedule below asks conductor_ for its commands.
    blob_ = std::make_unique<RingBlob>(cues::blobBeats, std::size(cues::blobBeats), [this](RingBlob& blob) {
        auto conductor = std::make_unique<BlobConductor>(&blob);
        conductor_ = conductor.get();
        return conductor;
    });
    grass_ = std::make_unique<GrassField>();

    // Opening the music and reading each cloud's drawing are the build's long pieces.
    buildLater([] { AudioPlayer::instance().load(music); });

    struct SwarmPlan {
        Point2 from, to;
        int32_t start;
        Point2 redirectTo;
        int32_t redirectAt;
    };
    // Every swarm sets out from x 650, just beyond the right edge of the 640-wide space, towards
    // the left, and gets a new target 8 to 10 seconds after its start.
    const SwarmPlan swarms[] = {
        {{650, 300}, {-100, 300}, 45000, {-250, 350}, 55000},
        {{650, 300}, {-100, 500}, 46000, {-150, 250}, 54000},
        {{650, 250}, {-100, 500}, 49000, {-350, 100}, 57000},
    };
    for (const SwarmPlan& plan : swarms) {
        auto swarm = std::make_unique<WingedSwarm>(2, plan.from, plan.to, plan.start);
        swarm->redirect(plan.redirectTo, plan.redirectAt);
        swarms_.push_back(std::move(swarm));
    }

    // Cloud 0 drifts left and fades after 5 s; cloud 1 glides slowly and stays; cloud 2 comes in
    // half-transparent and is gone after 12 s.
    cloudAlpha_.push_back(makeTrack(0, {{0, 0}, {0.95f, 100}, {1, 500}, {1, 5000}, {0, 9000}}));
    // Cloud track times count from the cloud's release. Cloud 0, released just after 44700, starts
    // to fade near 49700 and is gone near 53700; cloud 1, released after 53000, fades from about
    // 70000 to 73000.
    cloudX_.push_back(makeTrack(-100, {{-25, 0}, {-125, 10000}}));
    cloudY_.push_back(makeTrack(75, {{75, 0}}));
    cloudAlpha_.push_back(makeTrack(0, {{0, 0}, {0.95f, 300}, {1, 500}, {1, 17000}, {0, 20000}}));
    cloudX_.push_back(makeTrack(100, {{100, 0}, {0, 30000}}));
    cloudY_.push_back(makeTrack(20, {{20, 0}, {10, 30000}}));
    cloudAlpha_.push_back(makeTrack(0, {{0, 0}, {0.55f, 300}, {1, 2500}, {1, 8000}, {0, 12000}}));
    cloudX_.push_back(makeTrack(300, {{300, 0}, {200, 30000}}));
    cloudY_.push_back(makeTrack(120, {{120, 0}}));
    // clouds_ fills only as these later steps run, and entry i must match entry i of the three
    // track lists, so the file order matters. The captured pointer refers to a string literal,
    // which outlives the loop.
    for (const char* file : {"data/clouds/cloud2.txt", "data/clouds/cloud1.txt", "data/clouds/cloud2.txt"}) {
        buildLater([this, file] {
            auto cloud = std::make_unique<MeshAnimation>();
            cloud->load(file);
            clouds_.push_back(std::move(cloud));
        });
    }
    // Written latest first because draw() takes times from the back: 44700 releases cloud 0, 53000
    // cloud 1 and 64000 cloud 2.
    cloudReleaseTimes_ = {64000, 53000, 44700};
    releasedClouds_ = 0;

    bindKey(new QuitCommand, escapeKey);
    addTimedCommand(new BoundCall<Background>(background_.get(), &Background::turnWhite), std::vector<int32_t>{0});
    addTimedCommand(new Forward(grass_->growCommand()),
                    std::vector<int32_t>(std::begin(cues::grassHits), std::end(cues::grassHits)));
    addTimedCommand(new Forward(grass_->shrinkSomeCommand()),
                    {23095, 23556, 23576, 23596, 24227, 24247, 24968, 25178, 25579, 25599, 26740, 26951,
                     26971, 27572, 27602, 28323, 28343, 28723, 28823, 28853, 28944, 28974, 29104});
    addTimedCommand(new Forward(grass_->toggleCommand()), {14442, 16312, 16439, 38440, 40315});
    addTimedCommand(new Forward(grass_->resetAllCommand()), {16312, 32298, 38318});
    addTimedCommand(new Forward(grass_->bloomCommand()), {69566, 69694, 69810, 69938, 70053});
    addTimedCommand(new Forward(panel_->toggleCommand()), {301, 14274, 14570, 40314, 40315});
    addTimedCommand(new Forward(conductor_->beatCommand()),
                    {301, 8301, 14174, 14274, 22186, 30303, 40309, 46184, 54311, 64319});
    // There are 27 times for 26 ranges, so the last one, 72318, restarts the final range.
    addTimedCommand(new Forward(conductor_->rangeCommand()),
                    {301,   3433,  3559,  3683,  3810,  3953,  6315,  8301,  14274, 24299, 32298, 35561, 36292, 38301,
                     40309, 48309, 48425, 48564, 56331, 66250, 69566, 69694, 69810, 69938, 70054, 72063, 72318});
    addTimedCommand(new Forward(conductor_->slowCommand()), {12329, 20282});
    // The first swap moves the blob to the fixed spot and the second back to the arc. No beat may
    // fall between them, since a beat returns the blob to the arc and the second swap would then
    // send it to the spot.
    addTimedCommand(new Forward(conductor_->swapCommand()), {32298, 38301});
    // The timeline owns the counter; the member only lets grassHiddenCount() read it. The hiding
    // comes 485 ms before the part's 91485 ms are over.
    grassHider_ = new Counter([this] { grass_->setVisible(false); });
    addTimedCommand(grassHider_, std::vector<int32_t>{91000});
}

// If 16 ms have passed since the part's start, the music is moved to 29078 + 16 = 29094 ms.
void CloudsPart::onActivate() {
    AudioPlayer& player = AudioPlayer::instance();
    player.play(music);
    // The part's time began where the lead-in's duration ran out, a frame or so ago: the music
    // starts where that time has got to.
    player.seek(music, cues::cloudsPartFileMs + Clock::instance().sinceStartMs());
}

// Later calls paint over earlier ones: background, panel, blob, clouds, grass, swarms.
void CloudsPart::draw() {
    background_->draw(*renderer);
    panel_->draw(*renderer);
    blob_->draw(*renderer);

    // At most one cloud per frame, strictly after its time.
    const int32_t now = Clock::instance().elapsedMs();
    if (!cloudReleaseTimes_.empty() && cloudReleaseTimes_.back() < now) {
        // The release count doubles as the index of the next cloud, so popping a time and raising
        // the count must stay together. A cloud released here is already drawn by the loop below
        // in the same frame.
        const auto i = static_cast<size_t>(releasedClouds_);
        cloudAlpha_[i]->fire();
        clouds_[i]->start();
        cloudX_[i]->fire();
        cloudY_[i]->fire();
        cloudReleaseTimes_.pop_back();
        ++releasedClouds_;
    }
    for (size_t i = 0; i < static_cast<size_t>(releasedClouds_); ++i) {
        clouds_[i]->setPosition(cloudX_[i]->currentValue(), cloudY_[i]->currentValue());
        clouds_[i]->setAlpha(cloudAlpha_[i]->currentValue());
        clouds_[i]->draw(*renderer);
    }
    // Puts smoothing back to the setting chosen in build() before the grass and the swarms are
    // drawn.
    renderer->setSmooth(false);

    grass_->update(*renderer);
    for (auto& swarm : swarms_) swarm->update(renderer);
}
