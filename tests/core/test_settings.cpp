#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Settings.h"

namespace {

struct Expect {
    const char* key;
    bool present;
    const char* value;
};

struct ParseCase {
    const char* line;
    std::vector<Expect> expects;
};

TEST(Settings, ParsesWordsIntoFirstWinsPairs) {
    const ParseCase cases[] = {
        {"fullscreen=true  xres=800 yres=600",
         {{"fullscreen", true, "true"}, {"xres", true, "800"}, {"yres", true, "600"}}},
        {"   a=1", {{"a", true, "1"}}},
        {"a=1   ", {{"a", true, "1"}}},
        {"a==b", {{"a", true, ""}}},
        {"a=b=c", {{"a", true, "b"}}},
        {"=x x= plain", {{"x", false, ""}, {"plain", false, ""}, {"", false, ""}}},
        {"xres=800 xres=640", {{"xres", true, "800"}}},
        {"XRES=800", {{"xres", false, ""}, {"XRES", true, "800"}}},
        // Only the blank separates: the tab and the next pair belong to the first value.
        {"a=1\tb=2 c=3", {{"a", true, "1\tb"}, {"b", false, ""}, {"c", true, "3"}}},
        {"", {{"a", false, ""}}},
    };
    for (const ParseCase& c : cases) {
        Settings settings(c.line);
        for (const Expect& e : c.expects) {
            EXPECT_EQ(settings.has(e.key), e.present) << "line '" << c.line << "' key '" << e.key << "'";
            EXPECT_EQ(settings.getString(e.key), e.value) << "line '" << c.line << "' key '" << e.key << "'";
        }
    }
}

TEST(Settings, NullCommandLineIsEmpty) {
    Settings settings(nullptr);
    EXPECT_FALSE(settings.has("xres"));
    EXPECT_EQ(settings.getInt("xres"), -1);
}

TEST(Settings, GetIntReadsLikePercentD) {
    const struct {
        const char* line;
        int32_t expected;
    } cases[] = {
        {"xres=800", 800}, {"xres=800px", 800}, {"xres=-5", -5}, {"xres=+7", 7}, {"xres=abc", -1},
        {"xres=", -1},     {"other=3", -1},     {"xres=0", 0},   {"xres=-1", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(Settings(c.line).getInt("xres"), c.expected) << c.line;
}

TEST(Settings, GetBoolAcceptsExactlyTheSevenTrueWords) {
    for (const char* word : {"true", "TRUE", "yes", "YES", "on", "ON", "1"})
        EXPECT_TRUE(Settings((std::string("showfps=") + word).c_str()).getBool("showfps")) << word;
    for (const char* word : {"On", "True", "y", "2", "false", "0", "off", "11", "yes!"})
        EXPECT_FALSE(Settings((std::string("showfps=") + word).c_str()).getBool("showfps")) << word;
    EXPECT_FALSE(Settings("").getBool("showfps"));
}

TEST(Settings, WordsBeyondTheThousandthAreIgnored) {
    std::string line;
    // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict) on "k" + std::string, wrongly.
    for (int i = 0; i < 1000; ++i) line.append("k").append(std::to_string(i)).append("=v ");
    line += "late=1";
    Settings settings(line.c_str());
    EXPECT_TRUE(settings.has("k0"));
    EXPECT_TRUE(settings.has("k999"));
    EXPECT_FALSE(settings.has("late"));
}

}  // namespace
