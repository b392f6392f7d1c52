#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/MemoryStream.h"
#include "platform/SoundStream.h"
#include "resources/Archive.h"

namespace {

using platform::SoundStream;

// A capture pulls the mix itself, possibly while the soundtrack is still being decoded in the
// background: whatever it asks for must already be the exact samples, from the very first one.
class CaptureSound : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SoundStream::initOutputWithoutDevice(SoundStream::Rate));
        archive_ = std::make_unique<Archive>(std::string(RULO_BUILD_DIR) + "/data.rulo");
        bytes_.reset(archive_->open("rulo_p.mp3"));
        ASSERT_NE(bytes_, nullptr);
    }
    std::unique_ptr<SoundStream> make() { return SoundStream::createFromMemory(bytes_->data(), bytes_->size()); }

    std::unique_ptr<Archive> archive_;
    std::unique_ptr<prcore::MemoryStream> bytes_;
};

TEST_F(CaptureSound, MixPulledRightAfterCreationMatchesTheFinishedDecode) {
    const int frames = 3 * SoundStream::Rate;
    std::vector<int16_t> reference(frames * 2);
    {
        std::unique_ptr<SoundStream> finished = make();
        ASSERT_NE(finished, nullptr);
        ASSERT_GT(finished->length(), int64_t{frames} * SoundStream::BytesPerFrame);  // waits for the decode
        ASSERT_TRUE(finished->setPosition(SoundStream::Rate * SoundStream::BytesPerFrame));  // from 1 s in
        ASSERT_TRUE(finished->play(true));
        SoundStream::mix(reference.data(), frames);
    }
    bool audible = false;
    for (int16_t sample : reference) audible = audible || sample != 0;
    ASSERT_TRUE(audible) << "the soundtrack's seconds 1 to 4 are silent: nothing to compare";

    // Seek and play at once, then pull frame by frame as a 60 fps capture does (735 samples a frame).
    std::unique_ptr<SoundStream> fresh = make();
    ASSERT_NE(fresh, nullptr);
    ASSERT_TRUE(fresh->play(true));
    ASSERT_TRUE(fresh->setPosition(SoundStream::Rate * SoundStream::BytesPerFrame));
    std::vector<int16_t> pulled(frames * 2);
    for (int at = 0; at < frames; at += 735) SoundStream::mix(pulled.data() + at * 2, std::min(735, frames - at));
    EXPECT_EQ(pulled, reference);
}

TEST_F(CaptureSound, StartAndEndAreReachableAtOnce) {
    std::unique_ptr<SoundStream> stream = make();
    ASSERT_NE(stream, nullptr);
    // Playing from the start needs no length; the first pull must not be silence the decoder owes.
    ASSERT_TRUE(stream->play(true));
    EXPECT_EQ(stream->state(), SoundStream::State::Playing);
    const int64_t length = stream->length();
    EXPECT_GT(length, int64_t{291} * SoundStream::Rate * SoundStream::BytesPerFrame);
    EXPECT_TRUE(stream->setPosition(length - SoundStream::BytesPerFrame));
    EXPECT_FALSE(stream->setPosition(length + SoundStream::BytesPerFrame));
    std::vector<int16_t> tail(4 * 2);
    SoundStream::mix(tail.data(), 4);
    EXPECT_EQ(stream->state(), SoundStream::State::Stopped) << "the last frame played, the stream has ended";
    EXPECT_EQ(stream->position(), length);
}

}  // namespace
