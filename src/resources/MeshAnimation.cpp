/*
 * Turns mesh text into frames of outlines and plays them against the show clock. One MeshText
 * reader passes from the animation through its frames to their meshes, so all three levels advance
 * the same position and spend the same memory room. Drawing needs start() and an alpha above 0; it
 * then steps through the frames by time until the index reaches the rest index, after which random
 * frames from there on are held for a while each.
 */
#include "resources/MeshAnimation.h"

#include <algorithm>
#include <vector>

#include "platform/Random.h"
#include "render/Renderer.h"
#include "resources/FileSystem.h"
#include "time/Clock.h"

void MeshFrame::parse(MeshText& text) {
    // A header that doesn't match leaves -1 here, so the loop below reads no meshes.
    int32_t count = -1;
    int32_t time = 0;
    MeshText::Scan(text).space().literal("meshes=").integer(count).literal(",").space().literal("time=").integer(time);
    time_ = time;
    text.nextLine();
    constexpr size_t meshBytes = sizeof(Mesh) + sizeof(std::unique_ptr<Mesh>);
    meshes_.reserve(text.roomFor(count, meshBytes));
    for (int32_t i = 0; i < count && text.takeRoom(meshBytes); ++i) {
        auto mesh = std::make_unique<Mesh>();
        mesh->parse(text);
        meshes_.push_back(std::move(mesh));
    }
}

void MeshFrame::drawFilled(Renderer& renderer, Point2 position, float alpha) {
    for (auto& mesh : meshes_) mesh->drawFilled(renderer, position, alpha);
}

void MeshFrame::drawOutline(Renderer& renderer, Point2 position, float alpha) {
    for (auto& mesh : meshes_) mesh->drawOutline(renderer, position, alpha);
}

void MeshFrame::setJitter(bool on) {
    for (auto& mesh : meshes_) mesh->setJitter(on);
}

void MeshFrame::restoreSome() {
    const int m = static_cast<int>(meshes_.size());
    if (m == 0) return;
    const int k = crt::rand() % m + 1;
    // The index is taken modulo k, not m: only the first k meshes can be picked.
    for (int i = 0; i < k; ++i) meshes_[crt::rand() % k]->restore();
}

void MeshAnimation::load(const std::string& name) {
    std::unique_ptr<prcore::MemoryStream> stream(FileSystem::instance().openOrThrow(name));
    const int32_t size = stream->size();
    std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
    const int32_t got = stream->read(buffer.data(), size);
    parse(buffer.data(), static_cast<size_t>(got));
}

void MeshAnimation::parse(const char* text, size_t size) {
    MeshText reader(text, text + size);
    int32_t frames = -1;
    int32_t rest = -1;
    MeshText::Scan(reader).literal("frames=").integer(frames).literal(",").space().literal("restIndex=").integer(rest);
    reader.nextLine();
    constexpr size_t frameBytes = sizeof(MeshFrame) + sizeof(std::unique_ptr<MeshFrame>);
    frames_.reserve(frames_.size() + reader.roomFor(frames, frameBytes));
    for (int32_t i = 0; i < frames && reader.takeRoom(frameBytes); ++i) {
        auto frame = std::make_unique<MeshFrame>();
        frame->parse(reader);
        frames_.push_back(std::move(frame));
    }
    // Must follow the frame loop: it sets jitter on frames already present, and parsing a mesh
    // switches its jitter off.
    setRestIndex(rest);
}

void MeshAnimation::setRestIndex(int32_t restIndex) {
    restIndex_ = restIndex;
    for (size_t i = 0; i < frames_.size(); ++i)
        frames_[i]->setJitter(static_cast<int64_t>(i) >= restIndex);
}

void MeshAnimation::start() { startTime_ = Clock::instance().elapsedMs(); }

int32_t MeshAnimation::pickRestFrame(int32_t now) {
    // Holds the pick for 200 to 1699 ms: a draw of 1733 at time 5000 gives 5000 + 233 + 200 =
    // 5433.
    nextSwitchTime_ = now + crt::rand() % 1500 + 200;
    const int32_t count = static_cast<int32_t>(frames_.size());
    // A negative rest index would pick frames below 0: the loop starts at frame 0 at the lowest.
    const int32_t first = std::max(restIndex_, 0);
    // With 10 frames and rest index 7 the span is 3, giving frames 7 to 9; rest index 12 gives -2,
    // and the last frame is used.
    const int32_t span = count - first;
    if (span > 0) return first + crt::rand() % span;
    return count - 1;
}

void MeshAnimation::draw(Renderer& renderer) {
    const int32_t now = Clock::instance().elapsedMs();
    if (!(alpha_ > 0.0f) || startTime_ < 0) return;
    // Nothing to show, and no random numbers to spend on it.
    if (frames_.empty()) return;
    const uint32_t count = static_cast<uint32_t>(frames_.size());

    uint32_t shown;
    // Compared as signed 64-bit, since a negative rest index would turn into a huge unsigned
    // number.
    if (static_cast<int64_t>(currentIndex_) >= restIndex_) {
        if (now > nextSwitchTime_) {
            restFrame_ = pickRestFrame(now);
            // Jitter offsets add up in the current vertices, so each pick pulls some meshes back
            // to rest.
            frames_[static_cast<size_t>(restFrame_)]->restoreSome();
        }
        if (restFrame_ < 0) return;  // no pick yet (a clock before the first switch time)
        shown = static_cast<uint32_t>(restFrame_);
    } else {
        // A late draw may skip frames: with times 0, 40, 80, 120 and 100 ms elapsed, the index
        // moves from 0 to 2.
        if (currentIndex_ < count - 1) {
            const int32_t sinceStart = now - startTime_;
            while (currentIndex_ + 1 < count && frames_[currentIndex_ + 1]->time() < sinceStart) ++currentIndex_;
        } else {
            currentIndex_ = count - 1;
        }
        shown = currentIndex_;
    }

    MeshFrame& frame = *frames_[shown];
    renderer.setSmooth(false);
    // The fill goes first because it applies any due jitter; the outline then follows the same
    // moved vertices.
    frame.drawFilled(renderer, position_, alpha_);
    renderer.setSmooth(true);
    frame.drawOutline(renderer, position_, alpha_);
}
