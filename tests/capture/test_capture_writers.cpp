/*
 * Checks the capture writers and the child process wrapper by their real effects: files are
 * written into a temporary folder, read back as bytes or decoded pixels, and compared with what
 * went in. Where a test needs the finished file, the writer is closed or leaves its scope before
 * the read; one test reads while the writer is still open. Failures are provoked for real, with
 * missing folders, a file size limit or a child that exits early, and the exception text must name
 * the path or program. The size limit tests are built for non-Windows systems.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <random>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ChildProcess.h"
#include "platform/Exception.h"
#include "platform/ImageCodec.h"
#include "platform/MemoryStream.h"
#include "platform/PngWriter.h"
#include "platform/WavWriter.h"
#include "support/TempFolder.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace fs = std::filesystem;

namespace {

using testsupport::TempFolder;

// A file that cannot be opened gives an empty vector, not an error, so callers check the size
// before they index into it.
std::vector<uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads without a bounds check: at + 3 must lie inside b. The top byte is widened to unsigned
// first, because a byte of 0x80 or more shifted by 24 would not fit in an int.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

TEST(WavWriter, HeaderDescribesTheSamplesAppendedInPieces) {
    TempFolder folder;
    const std::string path = folder / "audio.wav";
    // Interleaved copy of all that is appended: left samples run -20000, -19998 and so on, right
    // ones 0, -2 and so on, so swapped channels or a lost piece would show in the final
    // comparison.
    std::vector<int16_t> samples;
    {
        platform::WavWriter wav(path, 44100, 2);
        for (int piece = 0; piece < 3; ++piece) {
            std::vector<int16_t> chunk;
            for (int i = 0; i < 735 + piece; ++i) {  // uneven pieces, as frames give them
                chunk.push_back(static_cast<int16_t>(samples.size() - 20000));
                chunk.push_back(static_cast<int16_t>(-static_cast<int>(samples.size())));
                samples.push_back(chunk[chunk.size() - 2]);
                samples.push_back(chunk.back());
            }
            // The length is counted in sample frames, one left and one right value, hence half the
            // number of values in the chunk.
            wav.append(chunk.data(), static_cast<int64_t>(chunk.size() / 2));
        }
        // An empty append with a null pointer must be accepted and add nothing to the count below.
        wav.append(nullptr, 0);
        EXPECT_EQ(wav.frames(), 735 + 736 + 737);
        wav.close();
        wav.close();  // a second close changes nothing
    }
    const std::vector<uint8_t> bytes = readAll(path);
    // ASSERT rather than EXPECT, since the checks below index into the header. 2208 frames of 4
    // bytes after 44 of header make 8876 bytes.
    ASSERT_EQ(bytes.size(), 44 + samples.size() * 2);
    EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
    EXPECT_EQ(le32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(std::memcmp(bytes.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(le32(bytes, 16), 16u);
    EXPECT_EQ(bytes[20] | bytes[21] << 8, 1);  // PCM
    EXPECT_EQ(bytes[22] | bytes[23] << 8, 2);  // stereo
    EXPECT_EQ(le32(bytes, 24), 44100u);
    // Bytes per second: 44100 frames of two 16-bit channels, 176400.
    EXPECT_EQ(le32(bytes, 28), 44100u * 4);
    EXPECT_EQ(bytes[32] | bytes[33] << 8, 4);
    EXPECT_EQ(bytes[34] | bytes[35] << 8, 16);
    EXPECT_EQ(std::memcmp(bytes.data() + 36, "data", 4), 0);
    EXPECT_EQ(le32(bytes, 40), samples.size() * 2);
    // Compares memory with the file directly, which holds where int16_t is little-endian in
    // memory, as WAV data is.
    EXPECT_EQ(std::memcmp(bytes.data() + 44, samples.data(), samples.size() * 2), 0);
}

TEST(WavWriter, DestructorStillCompletesTheHeader) {
    // The run can end through exit() (Escape): what was appended must still be a readable file.
    TempFolder folder;
    const std::string path = folder / "audio.wav";
    const int16_t frame[2] = {123, -456};
    {
        // No close() here: the end of this scope runs the destructor, and the file is read after
        // it.
        platform::WavWriter wav(path, 44100, 2);
        for (int i = 0; i < 10; ++i) wav.append(frame, 1);
    }
    const std::vector<uint8_t> bytes = readAll(path);
    ASSERT_EQ(bytes.size(), 44u + 40u);
    EXPECT_EQ(le32(bytes, 40), 40u);
    // The RIFF size leaves out its own first 8 bytes: 84 - 8 = 76, or 36 bytes of header plus 40
    // of data.
    EXPECT_EQ(le32(bytes, 4), 76u);
}

TEST(WavWriter, AFileNeverClosedPlaysUpToTheLastWholeSecond) {
    // As a process killed mid-capture leaves it: written, not closed.
    TempFolder folder;
    const std::string path = folder / "audio.wav";
    // 735 stereo frames are one sixtieth of a second at 44100 Hz, so 150 pieces make 110250
    // frames, 441000 bytes of data.
    std::vector<int16_t> piece(735 * 2, 99);
    // Declared in the test's own scope so that it is still open when the file is read; an inner
    // scope would let the destructor complete the header and hide what is tested.
    platform::WavWriter wav(path, 44100, 2);
    for (int i = 0; i < 150; ++i) wav.append(piece.data(), 735);  // 2.5 s
    const std::vector<uint8_t> bytes = readAll(path);
    const uint32_t data = le32(bytes, 40);
    // Two whole seconds are 352800 bytes. The header may lag behind the 441000 appended, but the
    // next check forbids it to run ahead of what has reached the disk.
    EXPECT_GE(data, 2u * 44100u * 4u) << "the header lags more than a second behind";
    EXPECT_LE(data + 44u, bytes.size()) << "the header promises more than the file holds";
    EXPECT_EQ(data % 4, 0u);
    EXPECT_EQ(le32(bytes, 4), data + 36);
}

TEST(WavWriter, UnwritablePathIsNamedInTheError) {
    TempFolder folder;
    const std::string path = folder / "missing/audio.wav";
    try {
        platform::WavWriter wav(path, 44100, 2);
        FAIL() << "opened a file in a folder that does not exist";
    } catch (const prcore::Exception& e) {
        EXPECT_NE(e.message().find(path), std::string::npos) << e.message();
    }
}

TEST(PngWriter, FrameReadsBackTopRowFirstWithTheFourthByteDropped) {
    TempFolder folder;
    const std::string path = folder / "frame_000001.png";
    const int width = 5, height = 3;
    std::vector<uint8_t> pixels(width * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The input is RGBA bytes, while the decoded pixel is 0xAARRGGBB. At x = 2, y = 1 the
            // bytes 80, 100, 7, 100 must come back as 0xFF506407, opaque whatever the fourth byte
            // was.
            uint8_t* p = &pixels[(y * width + x) * 4];
            p[0] = static_cast<uint8_t>(40 * x);  // red grows to the right
            p[1] = static_cast<uint8_t>(100 * y);  // green grows downwards
            p[2] = 7;
            p[3] = static_cast<uint8_t>(x * 50);  // alpha of the drawn buffer: not part of the picture
        }
    platform::writePng(path, pixels.data(), width, height);

    prcore::MemoryStream stream(path);
    prcore::Bitmap bitmap;
    bitmap.load(stream, path);
    ASSERT_EQ(bitmap.width(), width);
    ASSERT_EQ(bitmap.height(), height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t expected = 0xFF000000u | (40u * x) << 16 | (100u * y) << 8 | 7u;
            EXPECT_EQ(bitmap.pixels()[y * width + x], expected) << x << "," << y;
        }
}

TEST(PngWriter, FailuresNameTheFile) {
    TempFolder folder;
    const std::vector<uint8_t> pixels(16, 0);
    // Two different failures: a folder that does not exist, and a path that is itself a folder.
    for (const std::string& path : {folder / "no/such/folder/frame.png", folder.path().string()}) {
        try {
            platform::writePng(path, pixels.data(), 2, 2);
            ADD_FAILURE() << "wrote " << path;
        } catch (const prcore::Exception& e) {
            EXPECT_NE(e.message().find(path), std::string::npos) << e.message();
        }
    }
}

#ifndef _WIN32
// A file size limit on this process, for real: a write past it fails with EFBIG, as one on a full
// disk fails with ENOSPC (SIGXFSZ is ignored meanwhile, as a capture ignores it). Lifted when the
// object goes.
class FileSizeLimit {
public:
    // Lowers the soft limit and leaves the hard one alone, since an unprivileged process could not
    // raise a hard limit again. The limit covers regular files this process extends, including
    // test output redirected to one, so keep the scope short.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0) << std::strerror(errno);
    }
    // Restores the limit before the signal handler: the other way round, a write past the low
    // limit could meet the default action of SIGXFSZ, which ends the process.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit old_{};
    void (*previous_)(int) = SIG_DFL;
};

// Directory order is unspecified, so a caller expecting more than one name would have to sort them
// first.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

TEST(PngWriter, AFileThatCannotGrowLeavesNoPartOfThePictureAndSaysWhy) {
    TempFolder folder;
    const std::string path = folder / "frame_000007.png";
    const int width = 128, height = 128;
    // Noise does not compress: the file would be about 48 KB.
    std::vector<uint8_t> pixels(width * height * 4);
    // A fixed seed gives the same noise on each run; 128 x 128 pixels of 3 stored bytes are 49152
    // bytes, six times the limit below.
    std::mt19937 noise(7);
    for (uint8_t& p : pixels) p = static_cast<uint8_t>(noise());
    {
        FileSizeLimit limit(8192);
        try {
            platform::writePng(path, pixels.data(), width, height);
            ADD_FAILURE() << "wrote 48 KB under a limit of 8 KB";
        } catch (const prcore::Exception& e) {
            EXPECT_NE(e.message().find(path), std::string::npos) << e.message();
            // The system's own reason must survive the clean-up, which could overwrite errno if it
            // were not saved in time.
            EXPECT_NE(e.message().find(std::strerror(EFBIG)), std::string::npos) << e.message();
            EXPECT_EQ(e.message().find("Write Error"), std::string::npos) << e.message();
        }
        // Checked while the limit still holds, so the clean-up cannot depend on room coming back.
        // The [0] in the message is evaluated on failure alone, when there is at least one name.
        EXPECT_TRUE(namesIn(folder.path()).empty()) << "left behind: " << namesIn(folder.path())[0];
    }
    // With room, the same picture is written whole, and again over the first one.
    for (int round = 0; round < 2; ++round) {
        // Changes the first pixel's red from 0 to 1 between rounds, so the read below tells a
        // replaced file from a stale one.
        pixels[0] = static_cast<uint8_t>(round);
        platform::writePng(path, pixels.data(), width, height);
        EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"frame_000007.png"});
        prcore::MemoryStream stream(path);
        prcore::Bitmap bitmap;
        bitmap.load(stream, path);
        ASSERT_EQ(bitmap.width(), width);
        EXPECT_EQ(bitmap.pixels()[0] >> 16 & 0xFF, static_cast<uint32_t>(round));
    }
}

TEST(WavWriter, AFileThatCannotGrowKeepsAHeaderTrueToWhatItHolds) {
    TempFolder folder;
    const std::string path = folder / "audio.wav";
    std::vector<int16_t> sound(735 * 2);
    // Values past 32767 wrap to negative: the last, 1469 * 37 = 54353, becomes -11183.
    for (size_t i = 0; i < sound.size(); ++i) sound[i] = static_cast<int16_t>(i * 37);
    std::string failure;
    int64_t appended = 0;
    {
        // Room for the header and 2489.5 sample frames: the write that meets the limit is cut
        // inside a frame, and stdio's buffer holds back more than was ever written.
        FileSizeLimit limit(44 + 2489 * 4 + 2);
        platform::WavWriter wav(path, 44100, 2);
        try {
            // The count grows after an append returns, so the one that throws is left out; a total
            // below 7350 later proves that append() itself reported the failure, without waiting
            // for close().
            for (int i = 0; i < 10; ++i, appended += 735) wav.append(sound.data(), 735);
        } catch (const prcore::Exception& e) {
            failure = e.message();
        }
        try {
            wav.close();
        } catch (const prcore::Exception& e) {
            // Keeps the first message, as close() may fail again for the same reason.
            if (failure.empty()) failure = e.message();
        }
        EXPECT_EQ(wav.frames(), 2489);
    }
    EXPECT_NE(failure.find(path), std::string::npos) << failure;
    EXPECT_NE(failure.find(std::strerror(EFBIG)), std::string::npos) << failure;
    EXPECT_LT(appended, 7350);
    const std::vector<uint8_t> bytes = readAll(path);
    // The two bytes of the half frame must be gone: 44 + 9956 = 10000, not the 10002 the limit
    // allowed.
    ASSERT_EQ(bytes.size(), 44u + 2489u * 4u);
    EXPECT_EQ(le32(bytes, 40), 2489u * 4u);
    EXPECT_EQ(le32(bytes, 4), bytes.size() - 8);
    for (size_t i = 0; i < 2489 * 2; ++i) {
        const int16_t sample = static_cast<int16_t>(bytes[44 + 2 * i] | bytes[45 + 2 * i] << 8);
        // The same 1470 samples were appended each time, so the index wraps: sample 1470 is
        // sound[0] again.
        ASSERT_EQ(sample, sound[i % sound.size()]) << "sample " << i;
    }
}
#endif

// RULO_CHILD_TOOL: tests/support/child_tool.cpp, built beside the tests.
TEST(ChildProcess, ArgumentsReachTheProgramVerbatimWithNoShellInBetween) {
    // Paths and words a user typed, full of shell syntax and of what a command line must quote: each
    // must arrive as one argument, unchanged, and run nothing.
    TempFolder folder;
    const std::string witness = folder / "witness";
    const std::vector<std::string> words = {"out; touch witness $(touch witness) `touch witness` 'q\" -y.mp4",
                                            "",
                                            "two words",
                                            "\"quoted\"",
                                            "back\\slash\\",
                                            "back\\\"quote",
                                            "tab\there",
                                            "-y"};
    std::vector<std::string> argv = {RULO_CHILD_TOOL, "args", folder / "args"};
    argv.insert(argv.end(), words.begin(), words.end());
    platform::ChildProcess args(argv, folder / "log");
    EXPECT_EQ(args.wait(), 0);
    const std::vector<uint8_t> received = readAll(folder / "args");
    std::string expected;
    // One argument per line, so the empty word shows as a blank line and a dropped or split
    // argument shifts the text.
    for (const std::string& word : words) expected += word + "\n";
    EXPECT_EQ(std::string(received.begin(), received.end()), expected);

    // A file name of the same kind (no '"', which Windows does not allow in one) takes the input.
    const std::string tricky = folder / "out; touch witness $(touch witness) `touch witness` 'q -y.mp4";
    platform::ChildProcess tee({RULO_CHILD_TOOL, "tee", tricky}, folder / "log");
    const std::string text = "frame bytes\n";
    EXPECT_TRUE(tee.write(text.data(), text.size()));
    // Nothing closes the input beforehand, so wait() has to end it for a child that reads until
    // end of input.
    EXPECT_EQ(tee.wait(), 0);
    const std::vector<uint8_t> written = readAll(tricky);
    EXPECT_EQ(std::string(written.begin(), written.end()), text);
    EXPECT_FALSE(fs::exists(witness));
    // The injected command names a relative path, so a shell started here would create the file in
    // the current directory.
    EXPECT_FALSE(fs::exists(fs::current_path() / "witness"));
    // The program's own output went to the log, not to our streams.
    const std::vector<uint8_t> log = readAll(folder / "log");
    EXPECT_EQ(std::string(log.begin(), log.end()), text);
}

TEST(ChildProcess, ExitStatusAndAProgramThatStopsReading) {
    TempFolder folder;
    platform::ChildProcess failing({RULO_CHILD_TOOL, "exit", "1"}, folder / "log");
    EXPECT_EQ(failing.wait(), 1);
    EXPECT_EQ(failing.wait(), 1) << "waiting again gives the same status";

    // A program that reads nothing and ends: writing must then fail instead of killing us (SIGPIPE).
    platform::ChildProcess quitter({RULO_CHILD_TOOL, "exit", "0"}, folder / "log");
    // A pipe can take some data before the child has gone, so one small write might succeed. Up to
    // 64 blocks of 1 MiB are far more than it holds, and a refusal must come.
    std::vector<char> block(1 << 20, 'x');
    bool accepted = true;
    for (int i = 0; i < 64 && accepted; ++i) accepted = quitter.write(block.data(), block.size());
    EXPECT_FALSE(accepted);
    // The refused write must not disturb the exit status.
    EXPECT_EQ(quitter.wait(), 0);
}

TEST(ChildProcess, MissingProgramIsAClearError) {
    TempFolder folder;
    EXPECT_TRUE(platform::ChildProcess::findProgram("rulo-no-such-program").empty());
    EXPECT_FALSE(platform::ChildProcess::findProgram(RULO_CHILD_TOOL).empty());
    try {
        platform::ChildProcess missing({"rulo-no-such-program", "x"}, folder / "log");
        FAIL() << "started a program that does not exist";
    } catch (const prcore::Exception& e) {
        EXPECT_NE(e.message().find("rulo-no-such-program"), std::string::npos) << e.message();
        EXPECT_NE(e.message().find("not found"), std::string::npos) << e.message();
    }
}

}  // namespace
