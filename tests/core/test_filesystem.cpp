#include <gtest/gtest.h>
#include <zlib.h>
#ifndef _WIN32
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Exception.h"
#include "resources/Archive.h"
#include "resources/FileSystem.h"
#include "support/TempFolder.h"

namespace {

void writeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

std::string contents(prcore::MemoryStream* stream) {
    std::unique_ptr<prcore::MemoryStream> owned(stream);
    if (!owned) return "<null>";
    return std::string(reinterpret_cast<const char*>(owned->data()), static_cast<size_t>(owned->size()));
}

// An opener that claims every name but serves none, and one that logs what it is asked.
class ClaimsAll : public FileOpener {
public:
    bool exists(const std::string&) override { return true; }
    prcore::MemoryStream* open(const std::string&) override { return nullptr; }
};
class Logging : public FileOpener {
public:
    bool exists(const std::string& name) override {
        asked.push_back(name);
        return true;
    }
    prcore::MemoryStream* open(const std::string& name) override {
        asked.push_back(name);
        return new prcore::MemoryStream(nullptr, 0);
    }
    std::vector<std::string> asked;
};

// Runs each test in a fresh directory, as the show runs in the directory of its data.
class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::make_unique<testsupport::TempFolder>("rulo_files_");
        dir = folder->string();
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir);
    }
    void TearDown() override {
        std::filesystem::current_path(previous);
        folder.reset();
    }
    // data.rulo holding "data/shared.txt" = "from archive", "data/only.txt" = "archived".
    void writeArchive() {
        const std::string block = "from archivearchived";
        uLongf size = compressBound(block.size());
        std::string packed(size, '\0');
        ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &size,
                           reinterpret_cast<const Bytef*>(block.data()), block.size()),
                  Z_OK);
        packed.resize(size);
        writeFile("data.rulo", "$$$corvanel$$$v1.0\nEntries=2 Size=20\nentry=data/shared.txt 0 12\n"
                               "entry=data/only.txt 12 8\n" + packed);
    }
    std::unique_ptr<testsupport::TempFolder> folder;
    std::string dir;
    std::filesystem::path previous;
};

TEST_F(FileSystemTest, LooseFilesWinOverTheArchive) {
    writeArchive();
    writeFile("data/shared.txt", "from disk");
    FileSystem files;
    Archive archive("data.rulo");
    files.addOpener(&archive);

    EXPECT_EQ(contents(files.open("data/shared.txt")), "from disk");
    EXPECT_EQ(contents(files.open("data/only.txt")), "archived");
    EXPECT_TRUE(files.exists("data/only.txt"));
    EXPECT_FALSE(files.exists("data/Only.txt"));
    EXPECT_FALSE(files.exists("data/none.txt"));
    EXPECT_EQ(files.open("data/none.txt"), nullptr);

    // Each open is a new stream with its own position over equal bytes.
    std::unique_ptr<prcore::MemoryStream> a(files.open("data/shared.txt")), b(files.open("data/shared.txt"));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    char byte;
    a->read(&byte, 1);
    EXPECT_EQ(a->position(), 1);
    EXPECT_EQ(b->position(), 0);
}

TEST_F(FileSystemTest, NamesOnDiskNeverLoadTheArchive) {
    writeFile("data.rulo", "not an archive at all");
    writeFile("rulo_p.mp3", "bytes");
    FileSystem files;
    Archive archive("data.rulo");
    files.addOpener(&archive);

    EXPECT_TRUE(files.exists("rulo_p.mp3"));
    EXPECT_EQ(contents(files.open("rulo_p.mp3")), "bytes");
    EXPECT_FALSE(archive.loaded());
    // Only a name missing on disk reaches the (broken) archive.
    EXPECT_THROW(files.exists("data/clouds/cloud1.txt"), prcore::Exception);
}

TEST_F(FileSystemTest, TheFirstOpenerThatClaimsANameServesItEvenWithNothing) {
    ClaimsAll claims;
    Logging later;
    FileSystem files;
    files.addOpener(&claims);
    files.addOpener(&later);
    EXPECT_EQ(files.open("missing.png"), nullptr);
    EXPECT_TRUE(later.asked.empty());

    writeFile("present.png", "png");
    EXPECT_EQ(contents(files.open("present.png")), "png");  // the plain opener still comes first
}

TEST_F(FileSystemTest, ADirectoryIsNoFile) {
    writeArchive();
    std::filesystem::create_directories("data/only.txt");
    FileSystem files;
    Archive archive("data.rulo");
    files.addOpener(&archive);
    EXPECT_EQ(contents(files.open("data/only.txt")), "archived");

    std::filesystem::create_directories("folder");
    for (auto read : {+[] { prcore::MemoryStream stream("folder"); },
                      +[] { Archive("folder").exists("data/only.txt"); }}) {
        try {
            read();
            ADD_FAILURE() << "no exception";
        } catch (const prcore::Exception& e) {
            EXPECT_NE(e.message().find("'folder'"), std::string::npos) << e.message();
            EXPECT_NE(e.message().find("directory"), std::string::npos) << e.message();
        }
    }
}

// Permissions and another user are a POSIX matter: the case needs fork and setuid.
#ifndef _WIN32
// Root reads a file whatever its permission bits say, so as root the case runs in a child that has
// become the unprivileged user "nobody" (65534).
TEST_F(FileSystemTest, AnUnreadableLooseFileFallsBackToTheArchive) {
    writeArchive();
    writeFile("data/only.txt", "not allowed");
    std::filesystem::permissions("data/only.txt", std::filesystem::perms::none);
    // 0: served from the archive; 1: the plain opener still claims the file; 2: the wrong bytes.
    auto check = []() -> int {
        try {
            if (PlainFileOpener().exists("data/only.txt")) return 1;
            FileSystem files;
            Archive archive("data.rulo");
            files.addOpener(&archive);
            return files.exists("data/only.txt") && contents(files.open("data/only.txt")) == "archived" ? 0 : 2;
        } catch (...) {
            return 2;
        }
    };
    if (geteuid() != 0) {
        EXPECT_EQ(check(), 0);
        return;
    }
    using std::filesystem::perms;
    std::filesystem::permissions(dir, perms::owner_all | perms::group_read | perms::group_exec | perms::others_read |
                                          perms::others_exec);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // 3: could not drop root; 4: the file is readable all the same, so the case proves nothing.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        if (access("data/only.txt", R_OK) == 0) _exit(4);
        _exit(check());
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

TEST_F(FileSystemTest, OpenOrThrowNamesTheMissingFile) {
    FileSystem files;
    try {
        files.openOrThrow("data/small_ants/frame9.png");
        FAIL() << "no exception";
    } catch (const prcore::Exception& e) {
        EXPECT_NE(e.message().find("data/small_ants/frame9.png"), std::string::npos) << e.message();
    }
}

}  // namespace
