#include <gtest/gtest.h>
#include <lame/lame.h>
#include <mpg123.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Exception.h"
#include "platform/SoundStream.h"
#include "resources/AudioPlayer.h"

namespace {

using platform::SoundStream;
constexpr int Rate = 44100;

// Interleaved stereo test signal: different tones left and right, so channel swaps show.
std::vector<int16_t> tone(int frames) {
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        pcm[2 * i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * i / Rate));
        pcm[2 * i + 1] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 660 * i / Rate));
    }
    return pcm;
}

// Encodes with LAME, CBR, with the LAME/Info tag that makes gapless decoding sample-exact.
std::string encodeMp3(const std::vector<int16_t>& pcm) {
    lame_global_flags* gf = lame_init();
    lame_set_in_samplerate(gf, Rate);
    lame_set_out_samplerate(gf, Rate);
    lame_set_num_channels(gf, 2);
    lame_set_brate(gf, 128);
    lame_set_bWriteVbrTag(gf, 1);
    lame_set_quality(gf, 7);
    EXPECT_EQ(lame_init_params(gf), 0);
    const int frames = static_cast<int>(pcm.size() / 2);
    std::vector<unsigned char> out(static_cast<size_t>(1.25 * frames + 7200 * 2));
    int n = lame_encode_buffer_interleaved(gf, const_cast<short*>(pcm.data()), frames, out.data(),
                                           static_cast<int>(out.size()));
    EXPECT_GE(n, 0);
    int m = lame_encode_flush(gf, out.data() + n, static_cast<int>(out.size()) - n);
    EXPECT_GE(m, 0);
    out.resize(static_cast<size_t>(n + m));
    // LAME left room for the tag in the first frame; write the final tag there.
    unsigned char tag[2880];
    size_t tagSize = lame_get_lametag_frame(gf, tag, sizeof tag);
    EXPECT_GT(tagSize, 0u);
    EXPECT_LE(tagSize, out.size());
    std::copy(tag, tag + tagSize, out.begin());
    lame_close(gf);
    return std::string(out.begin(), out.end());
}

// The reference decode: libmpg123 reading the file from disk on its own.
std::vector<int16_t> decodeFile(const std::string& path) {
    mpg123_init();
    mpg123_handle* mh = mpg123_new(nullptr, nullptr);
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
    mpg123_format_none(mh);
    mpg123_format(mh, Rate, MPG123_STEREO, MPG123_ENC_SIGNED_16);
    std::vector<int16_t> pcm;
    if (mpg123_open(mh, path.c_str()) == MPG123_OK) {
        unsigned char buffer[16384];
        size_t done = 0;
        int result;
        do {
            result = mpg123_read(mh, buffer, sizeof buffer, &done);
            const int16_t* samples = reinterpret_cast<const int16_t*>(buffer);
            pcm.insert(pcm.end(), samples, samples + done / 2);
        } while (result == MPG123_OK || result == MPG123_NEW_FORMAT);
        mpg123_close(mh);
    }
    mpg123_delete(mh);
    return pcm;
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Test files, made once: a 3 s tone, a 0.2 s tone and a file that is not an MP3.
struct Files {
    Files() {
        char pattern[] = "/tmp/rulo_audio_XXXXXX";
        dir = mkdtemp(pattern);
        longTone = encodeMp3(tone(3 * Rate));
        writeFile(dir + "/long.mp3", longTone);
        writeFile(dir + "/short.mp3", encodeMp3(tone(Rate / 5)));
        writeFile(dir + "/notes.txt", "This is a text file and no MP3 at all.\n");
    }
    ~Files() { std::filesystem::remove_all(dir); }
    std::string path(const char* name) const { return dir + "/" + name; }
    std::string dir;
    std::string longTone;
};

const Files& files() {
    static Files instance;
    return instance;
}

void useDummyDevice() { setenv("SDL_AUDIODRIVER", "dummy", 1); }

// ---- The stream, pulled without a device so that every sample can be checked ----

class SoundStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        SoundStream::shutdownOutput();
        ASSERT_TRUE(SoundStream::initOutputWithoutDevice(Rate));
        const std::string& bytes = files().longTone;
        stream = SoundStream::createFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()),
                                               static_cast<int32_t>(bytes.size()));
        ASSERT_NE(stream, nullptr);
        std::vector<int16_t> quiet(512 * 2, 1);
        SoundStream::mix(quiet.data(), 512);
        ASSERT_EQ(quiet, std::vector<int16_t>(512 * 2, 0)) << "another stream is still playing";
    }
    void TearDown() override {
        stream.reset();
        // Give the player tests their (dummy) device back.
        SoundStream::shutdownOutput();
        useDummyDevice();
        ASSERT_TRUE(SoundStream::initOutput(Rate));
        ASSERT_TRUE(SoundStream::startOutput());
    }
    std::vector<int16_t> pull(int frames) {
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
        SoundStream::mix(out.data(), frames);
        return out;
    }
    std::unique_ptr<SoundStream> stream;
};

TEST_F(SoundStreamTest, DecodesSampleExactlyAndSeeksToWholeFrames) {
    const std::vector<int16_t> reference = decodeFile(files().path("long.mp3"));
    ASSERT_EQ(reference.size(), size_t{3 * Rate} * 2) << "gapless decoding must give back every encoded frame";
    EXPECT_EQ(stream->length(), int64_t{3 * Rate} * 4);

    const struct {
        double seconds;
        int64_t bytes;
    } conversions[] = {{0.0, 0}, {1.0, 176400}, {0.5, 88200}, {0.00002, 0}, {0.0000227, 4}, {-0.001, -180}};
    for (const auto& c : conversions) EXPECT_EQ(stream->seconds2Bytes(c.seconds), c.bytes) << c.seconds;
    EXPECT_EQ(stream->seconds2Bytes(static_cast<float>(29078 * 0.001f)), 1282339 * 4);

    const int64_t at = stream->seconds2Bytes(1.25);
    ASSERT_TRUE(stream->setPosition(at + 3));  // rounded down to the frame
    EXPECT_EQ(stream->position(), at);
    ASSERT_TRUE(stream->play(true));
    std::vector<int16_t> heard = pull(4096);
    std::vector<int16_t> expected(reference.begin() + at / 2, reference.begin() + at / 2 + 4096 * 2);
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(stream->position(), at + 4096 * 4);

    // The last frames, then silence: the stream stops by itself at its end.
    ASSERT_TRUE(stream->setPosition(stream->length() - 100 * 4));
    heard = pull(300);
    EXPECT_TRUE(std::equal(heard.begin(), heard.begin() + 200, reference.end() - 200));
    EXPECT_TRUE(std::all_of(heard.begin() + 200, heard.end(), [](int16_t s) { return s == 0; }));
    EXPECT_EQ(stream->state(), SoundStream::State::Stopped);
    EXPECT_EQ(stream->position(), stream->length());
}

TEST_F(SoundStreamTest, StatesFollowPlayPauseResumeAndTheEnd) {
    using State = SoundStream::State;
    EXPECT_EQ(stream->state(), State::Stopped);
    EXPECT_FALSE(stream->pause());  // pausing what does not play fails
    ASSERT_TRUE(stream->play(true));
    EXPECT_EQ(stream->state(), State::Playing);
    EXPECT_TRUE(stream->pause());
    EXPECT_FALSE(stream->pause());
    EXPECT_EQ(stream->state(), State::Paused);
    pull(1000);
    EXPECT_EQ(stream->position(), 0);  // a paused stream does not advance

    EXPECT_TRUE(stream->setPosition(4000));
    EXPECT_EQ(stream->state(), State::Paused);
    EXPECT_FALSE(stream->setPosition(-4));
    EXPECT_FALSE(stream->setPosition(stream->length() + 4));
    EXPECT_EQ(stream->position(), 4000);
    EXPECT_TRUE(stream->resume());
    EXPECT_EQ(stream->state(), State::Playing);
    EXPECT_TRUE(stream->resume());  // already playing
    pull(3 * Rate);
    EXPECT_EQ(stream->state(), State::Stopped);
    EXPECT_FALSE(stream->pause());
}

TEST_F(SoundStreamTest, PlayingStreamsAreSummedWithSaturation) {
    const std::string& bytes = files().longTone;
    auto second = SoundStream::createFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                static_cast<int32_t>(bytes.size()));
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(stream->play(true));
    std::vector<int16_t> single = pull(2000);
    ASSERT_TRUE(stream->setPosition(0));
    ASSERT_TRUE(second->play(true));
    std::vector<int16_t> both = pull(2000);
    for (size_t i = 0; i < single.size(); ++i) ASSERT_EQ(both[i], std::clamp(2 * single[i], -32768, 32767)) << i;
    // Louder than one stream can be: four copies of a 8000-peak tone clip at the limits.
    auto third = SoundStream::createFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
    auto fourth = SoundStream::createFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
    for (SoundStream* s : {stream.get(), second.get(), third.get(), fourth.get()}) {
        ASSERT_TRUE(s->setPosition(0));
        ASSERT_TRUE(s->play(true));
    }
    std::vector<int16_t> loud = pull(2000);
    for (size_t i = 0; i < single.size(); ++i) ASSERT_EQ(loud[i], std::clamp(4 * single[i], -32768, 32767)) << i;
}

TEST_F(SoundStreamTest, RefusesWhatItCannotDecodeOrPlay) {
    const std::string text = "This is a text file and no MP3 at all.\n";
    EXPECT_EQ(SoundStream::createFromMemory(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size())), nullptr);
    EXPECT_EQ(SoundStream::createFromMemory(nullptr, 0), nullptr);
    const std::string& bytes = files().longTone;
    EXPECT_EQ(SoundStream::createFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), 200), nullptr);
    SoundStream::shutdownOutput();
    EXPECT_FALSE(SoundStream::initOutput(48000));
    EXPECT_FALSE(SoundStream::startOutput());
}

// The Info tag's frame count is the file's own word: a forged one (here 4 billion frames) must not
// make the decoder reserve terabytes; the stream decodes what the bytes really hold.
TEST_F(SoundStreamTest, ForgedLengthInTheTagDoesNotSizeTheDecodeBuffer) {
    std::string bytes = files().longTone;
    const size_t tag = bytes.find("Info");
    ASSERT_NE(tag, std::string::npos);
    ASSERT_LT(tag, 64u);
    ASSERT_TRUE(bytes[tag + 7] & 1) << "the tag carries no frame count";
    bytes.replace(tag + 8, 4, "\xff\xff\xff\xf0");
    std::unique_ptr<SoundStream> forged;
    ASSERT_NO_THROW(forged = SoundStream::createFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                           static_cast<int32_t>(bytes.size())));
    ASSERT_NE(forged, nullptr);
    EXPECT_GE(forged->length(), int64_t{3 * Rate} * 4);
    EXPECT_LT(forged->length(), int64_t{4 * Rate} * 4);
}

// ---- The player, heard through SDL's dummy device ----

// Runs `action` and returns the prcore::Exception* it threw (nullptr if none).
template <class Action>
std::unique_ptr<prcore::Exception> thrownBy(Action action) {
    try {
        action();
    } catch (prcore::Exception* e) {
        return std::unique_ptr<prcore::Exception>(e);
    }
    return nullptr;
}

template <class Condition>
bool waitFor(Condition condition, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

class AudioPlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { useDummyDevice(); }
    // A fresh copy of a test file under a name no other test has loaded.
    std::string copyOf(const char* source) {
        static int counter = 0;
        std::string name = files().dir + "/copy" + std::to_string(++counter) + "_" + source;
        std::filesystem::copy_file(files().path(source), name);
        return name;
    }
    AudioPlayer& player() { return AudioPlayer::instance(); }
};

TEST_F(AudioPlayerTest, QueriesLoadOnceAndStopNeverLoads) {
    const std::string missing = files().path("never_there.mp3");
    EXPECT_NO_THROW(player().stop(missing));  // not loaded, so not even looked for

    for (auto query : {+[](AudioPlayer& p, const std::string& n) { p.isPlaying(n); },
                       +[](AudioPlayer& p, const std::string& n) { p.seek(n, 100); },
                       +[](AudioPlayer& p, const std::string& n) { p.play(n); }}) {
        std::string name = copyOf("long.mp3");
        query(player(), name);
        std::filesystem::remove(name);
        // The stream was made before the file went away; loading again changes nothing.
        EXPECT_NO_THROW(player().load(name));
        EXPECT_NO_THROW(player().play(name));
        EXPECT_TRUE(player().isPlaying(name));
        player().stop(name);
    }
}

TEST_F(AudioPlayerTest, PlayStopAndSeekStates) {
    const std::string name = copyOf("long.mp3");
    player().load(name);
    EXPECT_FALSE(player().isPlaying(name));
    player().play(name);
    EXPECT_TRUE(player().isPlaying(name));
    player().seek(name, 1000);
    EXPECT_TRUE(player().isPlaying(name));  // seeking keeps playing
    player().stop(name);
    EXPECT_FALSE(player().isPlaying(name));

    // A second stop pauses a paused stream: a failure, reported with the file's name.
    auto error = thrownBy([&] { player().stop(name); });
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->message(), "Couldn't stop '" + name + "'");
    EXPECT_EQ(error->function(), "");
    EXPECT_EQ(error->file(), "src/AudioPlayer");

    // Seek near the end while paused: stays paused. Play rewinds, so it plays far longer than
    // the 10 ms that were left.
    player().seek(name, 2990);
    EXPECT_FALSE(player().isPlaying(name));
    player().play(name);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_TRUE(player().isPlaying(name));
    player().stop(name);
}

TEST_F(AudioPlayerTest, AShortSoundStopsPlayingAtItsEnd) {
    const std::string name = copyOf("short.mp3");
    player().play(name);
    EXPECT_TRUE(waitFor([&] { return !player().isPlaying(name); }, 5000));
    // Played to its end, it can be played again from the start.
    player().play(name);
    EXPECT_TRUE(player().isPlaying(name));
    EXPECT_TRUE(waitFor([&] { return !player().isPlaying(name); }, 5000));
}

TEST_F(AudioPlayerTest, FailuresThrowPointersWithTheirMessages) {
    const std::string long_ = copyOf("long.mp3");
    const struct {
        const char* what;
        std::function<void()> action;
        std::string message;
    } cases[] = {
        {"missing file", [&] { player().load(files().path("missing.mp3")); },
         "Couldn't load '" + files().path("missing.mp3") + "'"},
        {"missing file via play", [&] { player().play(files().path("missing.mp3")); },
         "Couldn't load '" + files().path("missing.mp3") + "'"},
        {"not an MP3", [&] { player().isPlaying(files().path("notes.txt")); },
         "Couldn't load '" + files().path("notes.txt") + "'"},
        {"seek past the end", [&] { player().seek(long_, 3100); }, "Couldn't seek '" + long_ + "' to 3100 ms"},
        {"negative seek", [&] { player().seek(long_, -5); }, "Couldn't seek '" + long_ + "' to -5 ms"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto error = thrownBy(c.action);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->message(), c.message);
    }
    // A failed load keeps the name out of the player: stop ignores it, a later load retries.
    EXPECT_NO_THROW(player().stop(files().path("notes.txt")));
    EXPECT_NE(thrownBy([&] { player().load(files().path("notes.txt")); }), nullptr);
    // The seek failures left the sound where it was, paused at its start.
    EXPECT_FALSE(player().isPlaying(long_));
    player().seek(long_, 3000);  // exactly the end is a valid position
}

}  // namespace
