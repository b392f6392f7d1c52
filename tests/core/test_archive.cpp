/*
 * Builds archives in a temporary folder and checks how Archive loads them, finds entries and hands
 * out their bytes. An archive is a text index followed directly by one zlib block: indexFor makes
 * the first part, compressed the second, and the fixture's write puts both at the path an Archive
 * is then given. Loading is driven either by the first query or step by step through loadSome.
 * Failures must arrive as exceptions that name the archive and leave it unloaded, so a later query
 * can try again.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Exception.h"
#include "resources/Archive.h"
#include "support/TempFolder.h"

namespace {

// compressBound gives the worst-case size for the buffer; compress then overwrites size with the
// bytes really written, and the resize cuts off the rest. Without that cut, stray zeros would
// follow the block. The check is an EXPECT because an ASSERT cannot be used in a function that
// returns a value.
std::string compressed(const std::string& bytes) {
    uLongf size = compressBound(bytes.size());
    std::string out(size, '\0');
    EXPECT_EQ(compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                       bytes.size()),
              Z_OK);
    out.resize(size);
    return out;
}

// The fields are signed and 64 bits wide so that tests can also list negative or huge ranges.
struct Listed {
    std::string name;
    int64_t offset;
    int64_t length;
};

// The count comes from the list, but the size is taken as given and never compared with the
// entries, which lets tests write an index that lies. For example, {"a", 5, 6} with size 10 gives
// "Entries=1 Size=10" and then "entry=a 5 6", a range ending at 11.
std::string indexFor(const std::vector<Listed>& entries, int64_t size) {
    std::string text = "$$$corvanel$$$v1.0\nEntries=" + std::to_string(entries.size()) + " Size=" + std::to_string(size) + "\n";
    for (const Listed& e : entries)
        text += "entry=" + e.name + " " + std::to_string(e.offset) + " " + std::to_string(e.length) + "\n";
    return text;
}

// Needs a stream that has not been read from yet, since it expects one read to deliver all size()
// bytes.
std::string readAll(prcore::MemoryStream& stream) {
    std::string out(static_cast<size_t>(stream.size()), '\0');
    EXPECT_EQ(stream.read(out.data(), stream.size()), stream.size());
    return out;
}

class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = folder.string();
        path = dir + "/data.rulo";
    }
    // Mode "wb" empties an existing file, so a test can call this again to replace its archive. A
    // failed ASSERT here leaves only this helper, not the calling test.
    void write(const std::string& bytes) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // Expects the first query to fail with a message naming the archive and containing `text`.
    void expectFailure(Archive& archive, const std::string& text) {
        try {
            // The name does not matter: the error has to come from the load that the query sets
            // off, before any lookup.
            archive.exists("a");
            ADD_FAILURE() << "no exception; wanted '" << text << "'";
        } catch (const prcore::Exception& e) {
            EXPECT_NE(e.message().find(text), std::string::npos) << e.message();
            EXPECT_NE(e.message().find(path), std::string::npos) << e.message();
        }
        EXPECT_FALSE(archive.loaded());
    }
    testsupport::TempFolder folder{"rulo_archive_"};
    std::string dir, path;
};

// Bytes that deflate cannot shrink, so the compressed block is as large as the data.
std::string noise(size_t size) {
    std::string bytes(size, '\0');
    // A fixed seed gives the same bytes on every run; the unsigned arithmetic wraps at 32 bits by
    // definition.
    uint32_t state = 12345;
    for (char& c : bytes) {
        state = state * 1664525u + 1013904223u;
        // Takes the top byte because the low bits of such a generator repeat quickly: the lowest
        // byte has a period of at most 256, which deflate would shrink well.
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

// The block is inflated in steps into a growing buffer: entries at either end of a block several
// steps long come back whole.
TEST_F(ArchiveTest, InflatesABlockOfManySteps) {
    // 5 MB that stay large and 3 MB that nearly vanish, so input and output advance at very
    // different rates within one block.
    const std::string block = noise(5u << 20) + std::string(3u << 20, 'z');
    const auto size = static_cast<int64_t>(block.size());
    const std::vector<Listed> listed = {{"head", 0, 4096}, {"tail", size - 4096, 4096}, {"all", 0, size}};
    write(indexFor(listed, size) + compressed(block));
    Archive archive(path);
    for (const auto& [name, offset, length] : listed) {
        std::unique_ptr<prcore::MemoryStream> stream(archive.open(name));
        ASSERT_NE(stream, nullptr) << name;
        const std::string expected = block.substr(static_cast<size_t>(offset), static_cast<size_t>(length));
        // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of binary data.
        EXPECT_TRUE(readAll(*stream) == expected) << name;
    }
}

// Loaded a piece at a time (as a page's start-up does), the archive serves the same bytes as loaded at
// once; a block that ends early fails at the step that finds it, with the query's message, and the
// next attempt begins anew.
TEST_F(ArchiveTest, LoadsInPiecesAsAtOnce) {
    const std::string block = noise(3u << 20) + std::string(1u << 20, 'z');
    const auto size = static_cast<int64_t>(block.size());
    const std::vector<Listed> listed = {{"head", 0, 4096}, {"tail", size - 4096, 4096}, {"all", 0, size}};
    const std::string whole = indexFor(listed, size) + compressed(block);
    write(whole);
    Archive archive(path);
    // Starts at 1 because the last call, the one returning true, never reaches the loop body.
    int calls = 1;
    while (!archive.loadSome(256 * 1024)) {
        EXPECT_FALSE(archive.loaded());
        ++calls;
    }
    // One call opens the file; then a quarter of a megabyte each, read and then inflated.
    const int reads = static_cast<int>(whole.size() / (256 * 1024)) + 1;
    // The file is slightly over 3 MB, so reads is 12 + 1 = 13, and 4 MB of output takes 16 steps:
    // 30 calls at least, with one more allowed below.
    EXPECT_GE(calls, 1 + reads + 16);
    EXPECT_LE(calls, 1 + reads + 17);
    EXPECT_TRUE(archive.loaded());
    EXPECT_TRUE(archive.loadSome(1));
    for (const auto& [name, offset, length] : listed) {
        std::unique_ptr<prcore::MemoryStream> stream(archive.open(name));
        ASSERT_NE(stream, nullptr) << name;
        EXPECT_TRUE(readAll(*stream) == block.substr(static_cast<size_t>(offset), static_cast<size_t>(length))) << name;
    }

    // Half the file still holds the whole index, so only the block is cut short.
    write(whole.substr(0, whole.size() / 2));
    Archive cut(path);
    int failedAt = 0;
    try {
        // After each call that returns false, failedAt holds the number of the next one. If calls
        // 1 and 2 succeed and call 3 throws, it is 3; if the first call throws, it stays 0.
        for (int call = 1; !cut.loadSome(256 * 1024); ++call) failedAt = call + 1;
        ADD_FAILURE() << "a block cut in half loaded";
    } catch (const prcore::Exception& e) {
        EXPECT_NE(e.message().find("zlib uncompression failed. (" + path + ")"), std::string::npos) << e.message();
    }
    EXPECT_GT(failedAt, 2);  // not at the first step: the steps before went well
    EXPECT_FALSE(cut.loaded());
    // The same object is queried again, so anything kept from the half block would spoil this
    // load.
    write(whole);
    EXPECT_TRUE(cut.exists("tail"));
}

TEST_F(ArchiveTest, ServesEntriesAsViewsIntoOneBlock) {
    const std::string block = "0123456789abcdefghij";
    write(indexFor({{"data/b.txt", 10, 10},
                    {"data/a.txt", 0, 12},  // overlaps b
                    {"data/b.txt", 0, 3},   // a later duplicate is dropped
                    {"empty", 20, 0},
                    {"rulo_p.mp3", 5, 10}},
                   20) +
          compressed(block));
    Archive archive(path);
    EXPECT_TRUE(archive.exists("data/a.txt"));
    EXPECT_TRUE(archive.loaded());
    EXPECT_FALSE(archive.exists("DATA/A.TXT"));
    EXPECT_FALSE(archive.exists("data/c.txt"));
    // A missing name gives a null pointer, not an exception, while the zero-length entry below
    // gives a real stream of size 0.
    EXPECT_EQ(archive.open("data/c.txt"), nullptr);

    const struct {
        const char* name;
        const char* bytes;
    } expected[] = {{"data/a.txt", "0123456789ab"}, {"data/b.txt", "abcdefghij"}, {"empty", ""}, {"rulo_p.mp3", "56789abcde"}};
    for (const auto& e : expected) {
        std::unique_ptr<prcore::MemoryStream> stream(archive.open(e.name));
        ASSERT_NE(stream, nullptr) << e.name;
        EXPECT_EQ(readAll(*stream), e.bytes) << e.name;
    }

    // Two streams over one entry read independently and share the archive's bytes.
    std::unique_ptr<prcore::MemoryStream> first(archive.open("data/a.txt"));
    std::unique_ptr<prcore::MemoryStream> second(archive.open("data/a.txt"));
    // Equal addresses prove that neither stream has a copy of its own.
    EXPECT_EQ(first->data(), second->data());
    // Zero-filled with one byte to spare, so the three bytes read end in a terminator for the
    // string comparison.
    char head[4] = {};
    first->read(head, 3);
    EXPECT_STREQ(head, "012");
    // Destroying one stream must neither free the shared bytes nor move the other's position.
    first.reset();
    EXPECT_EQ(readAll(*second), "0123456789ab");
    std::unique_ptr<prcore::MemoryStream> third(archive.open("data/a.txt"));
    EXPECT_EQ(readAll(*third), "0123456789ab");
}

TEST_F(ArchiveTest, IndexIsReadWithScanfWhitespaceRules) {
    // Whitespace after the last entry is skipped before the block. That cannot eat into the block,
    // because the output of compress begins with 'x'. The blank at offset 5 belongs to neither
    // entry.
    const std::string block = "hello world";
    // No blank between magic and count, tabs and CR LF elsewhere, a blank after "entry=".
    write("  $$$corvanel$$$v1.0Entries=\t2\r\nSize=+11\r\nentry= hello\t0 5\r\nentry=world 6\n5\r\n\t \n" +
          compressed(block));
    Archive archive(path);
    std::unique_ptr<prcore::MemoryStream> hello(archive.open("hello"));
    std::unique_ptr<prcore::MemoryStream> world(archive.open("world"));
    ASSERT_NE(hello, nullptr);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(readAll(*hello), "hello");
    EXPECT_EQ(readAll(*world), "world");

    // The longest name accepted; the malformed cases below use 10240 to hit the limit. A new
    // Archive is needed, as the first one is loaded and keeps its old index.
    const std::string longest(10239, 'n');
    write(indexFor({{longest, 0, 1}}, 1) + compressed("x"));
    Archive archiveWithLongName(path);
    EXPECT_TRUE(archiveWithLongName.exists(longest));
}

TEST_F(ArchiveTest, LoadsLazilyAndRetriesAfterAFailedLoad) {
    Archive archive(path);  // no file yet: constructing touches nothing
    EXPECT_FALSE(archive.loaded());
    expectFailure(archive, "No such file");

    // An empty archive still carries a block: compressing nothing yields a few bytes of header and
    // checksum. Leaving the block out is an error, even with size 0.
    write(indexFor({}, 0) + compressed(""));
    EXPECT_FALSE(archive.exists("a"));
    EXPECT_TRUE(archive.loaded());
    // Once loaded the file is never read again.
    std::filesystem::remove(path);
    EXPECT_FALSE(archive.exists("a"));
}

TEST_F(ArchiveTest, RejectsMalformedArchivesWithAMessage) {
    // Inflates to 10 bytes, which is why most cases declare Size=10 and differ from a valid
    // archive in one respect.
    const std::string ok = compressed("0123456789");
    // 2 MB of block may inflate to 2 GB by the deflate bound, but this one holds 2 MB only.
    const std::string big = compressed(noise(2u << 20));
    const std::string head = "$$$corvanel$$$v1.0\n";
    // In the overflow case, 2147483647 + 2147483647 would be -2 in 32 bits and pass a plain end
    // check. The corrupt block has its second header byte zeroed, which breaks zlib's header
    // check; the truncated one loses its 4-byte checksum and one byte more.
    const struct {
        const char* what;
        std::string bytes;
        // Only a fragment of the expected message; expectFailure looks for it anywhere in the
        // text.
        const char* message;
    } cases[] = {
        {"wrong magic", "$$$corvanel$$$v2.0\nEntries=0 Size=10\n" + ok, "not a data archive"},
        {"magic runs on", "$$$corvanel$$$v1.00 Entries=0 Size=10\n" + ok, "Entries="},
        {"empty file", "", "not a data archive"},
        {"no entry count", head + "Entries:0 Size=10\n" + ok, "Entries="},
        {"count out of range", head + "Entries=99999999999 Size=10\n" + ok, "Entries="},
        {"no size", head + "Entries=0\n" + ok, "Size="},
        {"negative count", head + "Entries=-1 Size=10\n" + ok, "negative entry count"},
        {"negative size", head + "Entries=0 Size=-10\n" + ok, "negative data size"},
        {"count beyond the text", head + "Entries=2000000000 Size=10\nentry=a 0 1\n" + ok, "too short"},
        {"fewer entries than counted", head + "Entries=2 Size=10\nentry=a 0 1\n" + ok, "entry 2 of 2"},
        {"entry without numbers", head + "Entries=1 Size=10\nentry=a 0\n" + ok, "lacks its offset"},
        {"entry past the end", indexFor({{"a", 5, 6}}, 10) + ok, "outside"},
        {"negative offset", indexFor({{"a", -1, 2}}, 10) + ok, "outside"},
        {"negative length", indexFor({{"a", 0, -1}}, 10) + ok, "outside"},
        {"offset plus length overflows", indexFor({{"a", 2147483647, 2147483647}}, 10) + ok, "outside"},
        {"name too long", indexFor({{std::string(10240, 'n'), 0, 1}}, 10) + ok, "longer than 10239"},
        {"forged size", indexFor({}, 2000000000) + ok, "cannot hold"},
        {"corrupt block", indexFor({}, 10) + ok.substr(0, 1) + std::string(1, '\0') + ok.substr(2), "zlib uncompression failed."},
        {"truncated block", indexFor({}, 10) + ok.substr(0, ok.size() - 5), "zlib uncompression failed."},
        {"no block", indexFor({}, 0), "zlib uncompression failed."},
        {"block larger than declared", indexFor({}, 9) + ok, "zlib uncompression failed."},
        {"block smaller than declared", indexFor({}, 11) + ok, "zlib uncompression failed."},
        {"forged size within the deflate bound", indexFor({{"a", 0, 1}}, 2000000000) + big,
         "zlib uncompression failed."},
        {"large block one byte short", indexFor({}, (2 << 20) + 1) + big, "zlib uncompression failed."},
        {"large block one byte over", indexFor({}, (2 << 20) - 1) + big, "zlib uncompression failed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write(c.bytes);
        // A new Archive for each case, so no state carries over from the previous failure.
        Archive archive(path);
        expectFailure(archive, c.message);
    }
}

}  // namespace
