// The packer and the archive it writes: the build's data.rulo and fresh fixtures read back
// through the show's own Archive entry for entry, and the packer's list and extract commands,
// which must never write outside the target directory.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/MemoryStream.h"
#include "resources/Archive.h"

namespace fs = std::filesystem;

namespace {

// Runs the packer as a separate process and judges it by exit status, printed text and the files
// it leaves. Archives come from the build, from the packer itself or, for index lines meant to be
// refused, from craftArchive. The fixture gives the packer tests a scratch directory, and the
// helpers turn directories, files and streams into sorted names and byte vectors that can be
// compared directly.
const std::string packer = RULO_BUILD_DIR "/rulo_pack";

struct CommandResult {
    int status;
    std::string output;
};

// Runs a shell command, collecting its standard output and error.
CommandResult run(const std::string& command) {
    // The status stays -1 if the pipe cannot be opened, so a command that never ran cannot pass
    // for a success.
    CommandResult r{-1, {}};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return r;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) r.output.append(buffer, n);
    const int raw = pclose(pipe);
    // pclose returns a wait status, not an exit code. A process ended by a signal has no exit code
    // and is reported as -1.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

// Makes a path one shell argument even with blanks in it; the path itself must hold no single
// quote.
std::string quote(const fs::path& p) {
    std::string quoted(1, '\'');
    quoted += p.string();
    quoted += '\'';
    return quoted;
}

// A file that cannot be opened reads as an empty vector, just like an empty file, so callers have
// to establish that it exists.
std::vector<uint8_t> readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> streamBytes(const prcore::MemoryStream& s) { return std::vector<uint8_t>(s.data(), s.data() + s.size()); }

// Every regular file under `dir` by its relative name with forward slashes.
std::vector<std::string> filesUnder(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) names.push_back(fs::relative(e.path(), dir).generic_string());
    // Directory iteration has no fixed order; sorting lets two listings be compared as vectors.
    std::sort(names.begin(), names.end());
    return names;
}

// A hand-made archive with the given index lines over `data`.
std::vector<uint8_t> craftArchive(const std::string& entries, int count, const std::string& data) {
    // Size is the length of the data before compression. The count is passed apart from the lines
    // and has to match them, and each line brings its own newline.
    std::string head = "$$$corvanel$$$v1.0\nEntries=" + std::to_string(count) + " Size=" + std::to_string(data.size()) + "\n" + entries;
    // compressBound gives the worst case for the buffer; compress2 then lowers `packed` to the
    // length really used, and only that many bytes are appended.
    uLongf packed = compressBound(data.size());
    std::vector<uint8_t> block(packed);
    compress2(block.data(), &packed, reinterpret_cast<const Bytef*>(data.data()), data.size(), 9);
    std::vector<uint8_t> out(head.begin(), head.end());
    out.insert(out.end(), block.begin(), block.begin() + static_cast<long>(packed));
    return out;
}

class PackerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Process id and test name together keep tests running in parallel out of each other's
        // directories.
        root = fs::temp_directory_path() / ("rulo_pack_test_" + std::to_string(getpid()) + "_" + info->name());
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

}  // namespace

TEST(DataArchive, TheBuiltArchiveServesEveryStagedFileByteForByte) {
    const fs::path staged = RULO_BUILD_DIR "/data-src";
    Archive archive(RULO_BUILD_DIR "/data.rulo");
    const std::vector<std::string> names = filesUnder(staged);
    // Has to be in the sorted order filesUnder returns, and has to change whenever the staged
    // files do.
    const std::vector<std::string> expected{"data/clouds/cloud1.txt", "data/clouds/cloud2.txt",
                                            "data/small_ants/frame1.png", "data/small_ants/frame2.png",
                                            "data/small_ants/frame3.png", "data/small_ants/frame4.png",
                                            "data/small_ants/frame5.png", "data/test_ants/frame1.png",
                                            "data/test_ants/frame2.png", "data/test_ants/frame3.png",
                                            "data/test_ants/frame4.png", "data/test_ants/frame5.png", "rulo_p.mp3"};
    EXPECT_EQ(names, expected);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(archive.exists(name));
        // The caller owns the stream that open returns.
        std::unique_ptr<prcore::MemoryStream> stream(archive.open(name));
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(streamBytes(*stream), readBytes(staged / name));
    }
    // Names are matched by case, and opening an unknown one gives null.
    EXPECT_FALSE(archive.exists("RULO_P.MP3"));
    EXPECT_EQ(archive.open("data/clouds/cloud3.txt"), nullptr);
}

TEST_F(PackerTest, PackedFixtureReadsBackThroughTheArchiveAndExtractsIdentically) {
    std::vector<uint8_t> binary(600);
    // Since 7 and 256 share no factor, the first 256 bytes already take every value once; i = 37
    // gives 259, stored as 3.
    for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<uint8_t>(i * 7);  // zeros, CR, LF, blanks
    const fs::path src = root / "src";
    writeBytes(src / "b.bin", binary);
    // An entry of length zero has to survive packing, reading and extraction too.
    writeBytes(src / "a/nested/empty.txt", {});
    writeBytes(src / "a/z.txt", {'z', '\r', '\n'});

    const fs::path archiveFile = root / "out.rulo";
    const CommandResult packed = run(packer + " pack " + quote(archiveFile) + " " + quote(src));
    ASSERT_EQ(packed.status, 0) << packed.output;

    Archive archive(archiveFile.string());
    for (const std::string& name : filesUnder(src)) {
        SCOPED_TRACE(name);
        std::unique_ptr<prcore::MemoryStream> stream(archive.open(name));
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(streamBytes(*stream), readBytes(src / name));
    }

    const CommandResult listed = run(packer + " list " + quote(archiveFile));
    ASSERT_EQ(listed.status, 0) << listed.output;
    for (const char* name : {"a/nested/empty.txt", "a/z.txt", "b.bin"}) EXPECT_NE(listed.output.find(name), std::string::npos) << name;

    const fs::path out = root / "out";
    const CommandResult extracted = run(packer + " extract " + quote(archiveFile) + " " + quote(out));
    ASSERT_EQ(extracted.status, 0) << extracted.output;
    // The names have to agree before the contents are compared: a missing a/nested/empty.txt would
    // read as empty and look equal.
    ASSERT_EQ(filesUnder(out), filesUnder(src));
    for (const std::string& name : filesUnder(src)) EXPECT_EQ(readBytes(out / name), readBytes(src / name)) << name;
}

TEST_F(PackerTest, ExtractRefusesEntriesThatWouldLeaveTheTargetAndWritesNothing) {
    struct Case {
        const char* label;
        std::string entries;
        int count;
    };
    // An index line holds a name, an offset and a size within the data, here the three bytes
    // "abc". So `0 3` fits exactly, while `1 40` would end at 41. Where a good ok.txt comes first,
    // the packer has to check the whole index before it writes anything.
    const Case cases[] = {
        {"parent", "entry=../escape.txt 0 3\n", 1},
        {"deep parent", "entry=ok.txt 0 3\nentry=a/../../escape.txt 0 3\n", 2},
        {"absolute", "entry=" + (root / "escape.txt").string() + " 0 3\n", 1},
        {"out of range", "entry=ok.txt 0 3\nentry=big.txt 1 40\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path archiveFile = root / "evil.rulo";
        writeBytes(archiveFile, craftArchive(c.entries, c.count, "abc"));
        // Two levels deep, so that an entry climbing one level up would land in root/target, still
        // inside the scratch directory. Both `../escape.txt` and `a/../../escape.txt` lead there,
        // and the absolute entry leads to root itself; the checks below look in both places.
        const fs::path target = root / "target" / "inner";
        fs::create_directories(target);
        const CommandResult r = run(packer + " extract " + quote(archiveFile) + " " + quote(target));
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.output.find("evil.rulo"), std::string::npos) << r.output;
        EXPECT_TRUE(fs::is_empty(target));
        EXPECT_FALSE(fs::exists(root / "escape.txt"));
        EXPECT_FALSE(fs::exists(root / "target" / "escape.txt"));
        // The next case needs an empty target again.
        fs::remove_all(root / "target");
    }
}

TEST_F(PackerTest, FailuresNameTheFileAndTheProblem) {
    writeBytes(root / "notes.txt", {'h', 'i'});
    writeBytes(root / "spaced/my file.txt", {'x'});
    struct Case {
        const char* label;
        std::string arguments;
        std::string mentions;
    };
    // Blanks separate the fields of an index line, so a file name containing one is refused when
    // packing. The last case expects the usage text instead of a file name.
    const Case cases[] = {
        {"missing directory", "pack " + quote(root / "a.rulo") + " " + quote(root / "nowhere"), "nowhere"},
        {"name with a blank", "pack " + quote(root / "b.rulo") + " " + quote(root / "spaced"), "my file.txt"},
        {"not an archive", "list " + quote(root / "notes.txt"), "notes.txt"},
        {"missing archive", "extract " + quote(root / "absent.rulo") + " " + quote(root / "x"), "absent.rulo"},
        {"unknown command", "squash " + quote(root / "notes.txt"), "usage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const CommandResult r = run(packer + " " + c.arguments);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.output.find(c.mentions), std::string::npos) << r.output;
    }
    // The refused pack must not leave an archive behind.
    EXPECT_FALSE(fs::exists(root / "b.rulo"));
}
