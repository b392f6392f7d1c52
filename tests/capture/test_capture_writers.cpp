#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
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

namespace fs = std::filesystem;

namespace {

using testsupport::TempFolder;

std::vector<uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

TEST(WavWriter, HeaderDescribesTheSamplesAppendedInPieces) {
    TempFolder folder;
    const std::string path = folder / "audio.wav";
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
            wav.append(chunk.data(), static_cast<int64_t>(chunk.size() / 2));
        }
        wav.append(nullptr, 0);
        EXPECT_EQ(wav.frames(), 735 + 736 + 737);
        wav.close();
        wav.close();  // a second close changes nothing
    }
    const std::vector<uint8_t> bytes = readAll(path);
    ASSERT_EQ(bytes.size(), 44 + samples.size() * 2);
    EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
    EXPECT_EQ(le32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(std::memcmp(bytes.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(le32(bytes, 16), 16u);
    EXPECT_EQ(bytes[20] | bytes[21] << 8, 1);  // PCM
    EXPECT_EQ(bytes[22] | bytes[23] << 8, 2);  // stereo
    EXPECT_EQ(le32(bytes, 24), 44100u);
    EXPECT_EQ(le32(bytes, 28), 44100u * 4);
    EXPECT_EQ(bytes[32] | bytes[33] << 8, 4);
    EXPECT_EQ(bytes[34] | bytes[35] << 8, 16);
    EXPECT_EQ(std::memcmp(bytes.data() + 36, "data", 4), 0);
    EXPECT_EQ(le32(bytes, 40), samples.size() * 2);
    EXPECT_EQ(std::memcmp(bytes.data() + 44, samples.data(), samples.size() * 2), 0);
}

TEST(WavWriter, DestructorStillCompletesTheHeader) {
    // The run can end through exit() (Escape): what was appended must still be a readable file.
    TempFolder folder;
    const std::string path = folder / "audio.wav";
    const int16_t frame[2] = {123, -456};
    {
        platform::WavWriter wav(path, 44100, 2);
        for (int i = 0; i < 10; ++i) wav.append(frame, 1);
    }
    const std::vector<uint8_t> bytes = readAll(path);
    ASSERT_EQ(bytes.size(), 44u + 40u);
    EXPECT_EQ(le32(bytes, 40), 40u);
    EXPECT_EQ(le32(bytes, 4), 76u);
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
    for (const std::string& path : {folder / "no/such/folder/frame.png", folder.path().string()}) {
        try {
            platform::writePng(path, pixels.data(), 2, 2);
            ADD_FAILURE() << "wrote " << path;
        } catch (const prcore::Exception& e) {
            EXPECT_NE(e.message().find(path), std::string::npos) << e.message();
        }
    }
}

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
    for (const std::string& word : words) expected += word + "\n";
    EXPECT_EQ(std::string(received.begin(), received.end()), expected);

    // A file name of the same kind (no '"', which Windows does not allow in one) takes the input.
    const std::string tricky = folder / "out; touch witness $(touch witness) `touch witness` 'q -y.mp4";
    platform::ChildProcess tee({RULO_CHILD_TOOL, "tee", tricky}, folder / "log");
    const std::string text = "frame bytes\n";
    EXPECT_TRUE(tee.write(text.data(), text.size()));
    EXPECT_EQ(tee.wait(), 0);
    const std::vector<uint8_t> written = readAll(tricky);
    EXPECT_EQ(std::string(written.begin(), written.end()), text);
    EXPECT_FALSE(fs::exists(witness));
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
    std::vector<char> block(1 << 20, 'x');
    bool accepted = true;
    for (int i = 0; i < 64 && accepted; ++i) accepted = quitter.write(block.data(), block.size());
    EXPECT_FALSE(accepted);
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
