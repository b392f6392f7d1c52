/*
 * Builds six jittering boxes, two fading boxes and a set of tracks, then combines them anew in
 * each frame. The timeline decides when boxes are visible and when the blue box flares, while
 * tracks started together in onActivate() supply aspect, opacity and randomness. draw() copies the
 * current track values into the boxes before drawing them. Boxes are found by their position in
 * boxes_, so the order of creation in build() fixes both which tracks steer a box and what covers
 * what.
 */
#include "show/BoxesPart.h"

#include <initializer_list>
#include <utility>

#include "render/DrawHelpers.h"
#include "render/Renderer.h"
#include "resources/AudioPlayer.h"
#include "show/QuitCommand.h"
#include "time/Command.h"

namespace {

struct RangeKey {
    float min, max;
    int32_t timeMs;
};

// Feeds the keys to the range in the order given, without sorting or checking them.
std::unique_ptr<SizeRange> makeRange(std::initializer_list<RangeKey> keys) {
    auto range = std::make_unique<SizeRange>();
    for (const RangeKey& key : keys) range->addKeys(key.min, key.max, key.timeMs);
    return range;
}

// Keys are kept in the order the show's score lists them, out-of-order times included: the track
// evaluation decides what those give.
std::unique_ptr<SizeRange> mainRange() {
    // Pairs such as 8000 and 8001 are sudden size changes on a musical moment. From 27834 to 27835
    // the size drops from 70 to 6, just as the aspect track begins to widen the box into a bar.
    return makeRange({{15, 30, 0},         {18, 33, 208},       {15, 30, 8000},     {30, 50, 8001},
                      {20, 40, 13070},     {20, 40, 13571},     {20, 20, 14100},    {10, 10, 14168},
                      {20, 40, 14169},     {30, 50, 16997},     {10, 10, 16998},    {20, 40, 16999},
                      {20, 40, 18992},     {10, 20, 18993},     {10, 20, 19114},    {30, 50, 19115},
                      {30, 50, 23583},     {80, 80, 23584},     {80, 80, 25819},    {30, 30, 25820},
                      {30, 30, 25977},     {70, 70, 25978},     {70, 70, 27834},    {6, 6, 27835},
                      {2, 2, 39000}});
}

}  // namespace

BoxesPart::BoxesPart(Renderer* renderer) : renderer_(renderer) {}

// Must run before onActivate() and draw(), which use the boxes and tracks without checking for
// null.
void BoxesPart::build() {
    AudioPlayer::instance().load("rulo_p.mp3");

    boxes_.reserve(6);
    // Appends a box and schedules its visibility toggle. The closing -1 is added here, so the
    // lists below leave it out. The toggle belongs to the box, and the boxes are held by pointer,
    // so it stays in place if the vector grows.
    auto addBox = [this](std::unique_ptr<SizeRange> range, Colour colour, float aspect, float alpha, int32_t halo,
                         std::vector<int32_t> toggleTimes) {
        boxes_.push_back(std::make_unique<JitterBox>(std::move(range), colour, aspect, alpha, halo));
        toggleTimes.push_back(-1);
        addTimedCommand(new Forward(boxes_.back()->visibilityToggle()), std::move(toggleTimes));
    };
    // Toggle times alternate between showing and hiding: this box appears at 0 and goes out at
    // 23584. An entry added or removed in the middle of a list would invert everything after it.
    addBox(makeRange({{150, 150, 0}}), colourFromBytes(255, 255, 100), 1.0f, 1.0f, 3, {0, 23584});
    addBox(makeRange({{75, 75, 0}}), colourFromBytes(255, 255, 150), 1.0f, 0.8f, 6, {0, 23584});
    addBox(makeRange({{80, 90, 2000}}), colourFromBytes(255, 255, 70), 1.0f, 1.0f, 1, {0, 23584});
    // Four toggles: shown at 928, hidden at 1011, shown again at 2821, out at 23584. The first
    // short showing spans the size jump at 963.
    addBox(makeRange({{53, 63, 0},
                      {53, 63, 962},
                      {37, 57, 963},
                      {47, 57, 2882},
                      {46, 52, 2883},
                      {47, 57, 2948},
                      {50, 60, 2949}}),
           colourFromBytes(255, 255, 255), 1.3f, 0.3f, 1, {928, 1011, 2821, 23584});
    addBox(makeRange({{50, 60, 0},
                      {50, 60, 962},
                      {30, 60, 963},
                      {27, 57, 2882},
                      {40, 50, 2883},
                      {40, 50, 2948},
                      {45, 60, 2949}}),
           colourFromBytes(255, 255, 100), 1.3f, 1.0f, 2, {969, 23584});
    // The third toggle, at 25971, brings this box back alone. GlowMode goes in where the other
    // boxes give a halo number.
    addBox(mainRange(), colourFromBytes(255, 255, 47), 1.3f, 1.0f, JitterBox::GlowMode, {0, 23584, 25971});

    // Times count from the track's start at 23584, so the peak at 2386 falls on part time 25970
    // and the cut to 0 on 25971, the moment the main box returns. Shift one and the other has to
    // follow. The track is made before the box because the box is given a reference to it.
    blueOpacity_ = makeTrack(0.0f, {{0.0f, 0}, {0.2f, 200}, {0.95f, 2386}, {0.0f, 2387}});
    blueBox_ = std::make_unique<FadingBox>(Point2{20, 20}, Point2{620, 400}, colourFromBytes(98, 161, 205),
                                           *blueOpacity_);
    // A dark-green ground line that nothing in the score starts: it stays built (and asked to draw)
    // but its track is never started, so it never shows.
    greenOpacity_ = makeTrack(0.0f, {{0.0f, 0}, {0.0f, 25970}, {1.0f, 25971}, {1.0f, 27863}, {0.0f, 27864}});
    greenBox_ = std::make_unique<FadingBox>(Point2{20, 420}, Point2{620, 460}, colourFromBytes(5, 100, 10),
                                            *greenOpacity_);

    // This is the only start of the blue track; onActivate() leaves it out so that the flare waits
    // for its cue.
    addTimedCommand(new Forward(blueBox_->opacityTrack()), std::vector<int32_t>{23584, -1});
    bindKey(new QuitCommand, 1);

    // The part lasts 38888 ms, so the keys at 43000 here and at 39000 in the next track are not
    // reached: they only set how fast the bar stretches and fades up to the end.
    tracks_[MainAspect] = makeTrack(1.3f, {{1.3f, 0}, {1.3f, 27834}, {10.0f, 36000}, {80.0f, 43000}});
    tracks_[MainAlpha] = makeTrack(1.0f, {{1.0f, 0}, {0.7f, 27834}, {0.0f, 39000}});
    // The key at 16194 stands after 16999, and 18976 and 19300 each occur twice. As with the main
    // size range, the listed order is kept on purpose; sorting or merging keys would hand the
    // track different input.
    tracks_[MainRandom] = makeTrack(
        0.0f, {{0, 0},          {0.007f, 200},   {0, 700},        {0, 2000},       {0.07f, 2041},
               {0.2f, 2042},    {0.2f, 4828},    {0, 5000},       {0, 6000},       {0.2f, 6001},
               {0.2f, 8102},    {0.01f, 10000},  {0.01f, 13670},  {0.07f, 14181},  {0.01f, 16000},
               {0.01f, 16997},  {0.1f, 16998},   {0.1f, 16999},   {0.2f, 16194},   {0.1f, 17321},
               {0.2f, 17322},   {0.2f, 18976},   {0.1f, 18976},   {0.1f, 19191},   {0.2f, 19192},
               {0, 19300},      {0, 19300},      {0, 19591},      {0.2f, 19592},   {0.2f, 21500},
               {0, 22000},      {0, 23584},      {0.001f, 23585}});
    tracks_[F5Random] = makeTrack(
        0.0f, {{0, 0},          {0.01f, 963},    {0, 1000},       {0.01f, 2000},   {0.01f, 5000},
               {0.01f, 6000},   {0.2f, 6001},    {0.2f, 8102},    {0.01f, 10000},  {0.01f, 13670},
               {0.2f, 14181},   {0, 16300},      {0, 16997},      {0.1f, 16998},   {0.1f, 16999},
               {0.2f, 16194},   {0.1f, 17321},   {0.2f, 17322},   {0.2f, 18976},   {0.1f, 18976},
               {0.1f, 19191},   {0.2f, 19192},   {0, 19300},      {0, 19300},      {0, 19591},
               {0.2f, 19592},   {0.2f, 21500},   {0, 22000},      {0, 23584},      {0.001f, 23585},
               {0, 28000}});
    tracks_[F4Random] = makeTrack(0.01f, {{0.01f, 0},
                                          {0, 12670},
                                          {0.01f, 13670},
                                          {0.2f, 14181},
                                          {0, 16300},
                                          {0, 16997},
                                          {0.1f, 16998},
                                          {0.1f, 16999},
                                          {0.2f, 16194},
                                          {0.1f, 17321}});
    // Without keys the track has only its default, so the third box gets randomness 0.
    tracks_[F3Random] = makeTrack(0.0f, {});
    // Serves two boxes: the third directly, and the fourth after draw() takes 0.4 off.
    tracks_[F3Alpha] = makeTrack(0.0f, {{0, 0}, {0, 2000}, {0.7f, 10000}, {1, 15000}});
    tracks_[F1Alpha] =
        makeTrack(0.0f, {{0, 0}, {0, 8834}, {0, 8835}, {0.07f, 8845}, {0.2f, 9235}, {0.25f, 10000}, {1, 20000},
                         {0, 25000}});
    tracks_[F2Alpha] = makeTrack(0.0f, {{0, 0}, {0, 8000}, {0.7f, 15000}});
}

// Starts the boxes and all nine tracks together, so their key times count from the part's
// activation. A new TrackIndex needs a place in this list, a track in build() and room in the
// tracks_ array.
void BoxesPart::onActivate() {
    for (auto& box : boxes_) box->start();
    for (TrackIndex i : {MainAlpha, F3Alpha, F1Alpha, F2Alpha, MainRandom, F5Random, F4Random, F3Random, MainAspect})
        tracks_[i]->execute(0);
}

void BoxesPart::draw() {
    Renderer& renderer = *renderer_;
    renderer.clear(1.0f, 1.0f, 1.0f);
    // The fading boxes are drawn first and so lie beneath the jittering ones.
    greenBox_->draw(renderer);
    blueBox_->draw(renderer);

    auto value = [this](TrackIndex i) { return tracks_[i]->currentValue(); };
    // These names depend on the order of the addBox calls in build().
    JitterBox& f1 = *boxes_[0];
    JitterBox& f2 = *boxes_[1];
    JitterBox& f3 = *boxes_[2];
    JitterBox& f4 = *boxes_[3];
    JitterBox& f5 = *boxes_[4];
    JitterBox& mainBox = *boxes_[5];
    f1.setAlphaOverride(value(F1Alpha));
    f2.setAlphaOverride(value(F2Alpha));
    f3.setRandomness(value(F3Random));
    f3.setAlphaOverride(value(F3Alpha));
    // The fourth box follows the third, 0.4 lower and held at 0: a track value of 0.7 gives 0.3, 1
    // gives 0.6, and 0.4 or less gives 0.
    const float f4Alpha = value(F3Alpha) - 0.4f;
    f4.setAlphaOverride(f4Alpha > 0.0f ? f4Alpha : 0.0f);
    f4.setRandomness(value(F4Random));
    f5.setRandomness(value(F5Random));
    mainBox.setRandomness(value(MainRandom));
    mainBox.setAspect(value(MainAspect));
    mainBox.setAlphaOverride(value(MainAlpha));

    for (auto& box : boxes_) box->draw(renderer);
}
