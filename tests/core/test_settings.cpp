/*
 * Checks how one command line becomes settings, and what the user is told about words that do not.
 * Each case builds its own Settings from a line, which is split at blanks into key and value
 * words, then reads it through has, getString, getInt or getBool. Those reads answer with a
 * fallback when a key is absent. ignoredWords instead returns a message for words that had no
 * effect, and readWindowSize throws prcore::Exception for a size it refuses.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Settings.h"
#include "platform/Exception.h"

namespace {

// An absent key is still read with getString and must give an empty text, so only has tells it
// from a key whose value is empty.
struct Expect {
    const char* key;
    bool present;
    const char* value;
};

struct ParseCase {
    const char* line;
    std::vector<Expect> expects;
};

// A second '=' ends the value: a=b=c gives b, and a==b gives a present key with an empty value. By
// contrast x= and =x store nothing.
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

// Reading stops at the first character that is not part of the number, so 800px gives 800. The
// fallback -1 can also be a given value, as in xres=-1, so the result alone does not prove the key
// absent.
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

// k0 to k999 fill the limit exactly, which makes late=1 the 1001st word.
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

// The example in a message uses the word's own key when that key is known, and showfps otherwise.
TEST(Settings, EveryWordNothingReadsIsToldOnce) {
    const std::vector<std::string> known = {"syncreport", "xres", "yres"};
    const struct {
        const char* line;
        std::vector<std::string> lines;
    } cases[] = {
        {"syncreport=true xres=800 yres=600", {}},
        {"syncreport", {"ignored 'syncreport': a setting is a key, '=' and a value, such as syncreport=true"}},
        {"plain", {"ignored 'plain': a setting is a key, '=' and a value, such as showfps=true"}},
        {"=x xres=", {"ignored '=x': a setting is a key, '=' and a value, such as showfps=true",
                      "ignored 'xres=': a setting is a key, '=' and a value, such as xres=true"}},
        {"colour=red xres=1", {"ignored 'colour=red': there is no key 'colour' (docs/watching.md lists them all)"}},
        {"xres=800 xres=640", {"ignored 'xres=640': xres was given before, and the first one counts"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Settings(c.line).ignoredWords(known), c.lines) << c.line;

    std::string line;
    // Of these 1005 words the first is taken, the next 999 each get a repeat message and the last
    // five share one, which makes 1000 messages.
    for (int i = 0; i < Settings::MaxWords + 5; ++i) line.append("xres=1 ");
    const std::vector<std::string> many = Settings(line.c_str()).ignoredWords(known);
    ASSERT_EQ(many.size(), static_cast<size_t>(Settings::MaxWords));  // 999 repeats, and the words past the end
    EXPECT_EQ(many.back(), "ignored every word after the 1000th: the command line takes at most 1000");

    // Every key the program reads is known: none of them is reported.
    std::string all;
    for (const std::string& key : Settings::showKeys()) all += key + "=1 ";
    // An empty result also needs showKeys to hold no key twice, since the second would be reported
    // as a repeat.
    EXPECT_EQ(Settings(all.c_str()).ignoredWords(Settings::showKeys()), std::vector<std::string>{});
}

TEST(Settings, LongValuesAreCutInMessages) {
    EXPECT_EQ(shownValue("short"), "short");
    EXPECT_EQ(shownValue(std::string(200, 'x')), std::string(200, 'x'));
    EXPECT_EQ(shownValue(std::string(100000, 'x')), std::string(200, 'x') + "... (100000 characters)");
    // Never half a letter: "\xc3\xa9" (e) straddling the cut is left out whole.
    const std::string accents = std::string(199, 'a') + "\xc3\xa9" + std::string(50, 'b');
    // The count is in bytes of the uncut text: 199 + 2 + 50 = 251, with the accented letter
    // counting as two.
    EXPECT_EQ(shownValue(accents), std::string(199, 'a') + "... (251 characters)");

    const std::string huge = "xres=" + std::string(100000, '9') + " yres=480";
    try {
        int32_t width = 0, height = 0;
        readWindowSize(Settings(huge.c_str()), width, height);
        FAIL() << "a 100000-digit width was taken";
    } catch (const prcore::Exception& e) {
        EXPECT_LT(e.message().size(), 400u) << e.message().substr(0, 400);
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(e.message().rfind("xres=", 0), 0u) << e.message().substr(0, 400);
    }
}

// The size is read more strictly than by getInt: 640px and +240 are refused here. A lone key with
// a good value returns false, but a lone bad one, such as yres=x, throws.
TEST(Settings, WindowSizeIsCheckedWhenRead) {
    int32_t width = 1024, height = 768;
    EXPECT_TRUE(readWindowSize(Settings("xres=320 yres=240"), width, height));
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    // One alone is said to be ignored (on stderr) and changes nothing.
    EXPECT_FALSE(readWindowSize(Settings("xres=640"), width, height));
    EXPECT_FALSE(readWindowSize(Settings(""), width, height));
    EXPECT_EQ(width, 320);
    const struct {
        const char* line;
        const char* key;
    } bad[] = {{"xres=0 yres=240", "xres"},     {"xres=-640 yres=480", "xres"}, {"xres=640px yres=480", "xres"},
               {"xres=abc yres=1", "xres"},     {"xres=1000001 yres=1", "xres"}, {"xres=640 yres=0", "yres"},
               {"yres=x", "yres"},              {"xres=320 yres=+240", "yres"}};
    for (const auto& c : bad) {
        try {
            readWindowSize(Settings(c.line), width, height);
            ADD_FAILURE() << "took " << c.line;
        } catch (const prcore::Exception& e) {
            EXPECT_EQ(e.message().rfind(std::string(c.key) + "=", 0), 0u) << c.line << ": " << e.message();
            EXPECT_NE(e.message().find("a whole number from 1 to 1000000"), std::string::npos) << e.message();
        }
    }
    // The width survives even xres=640 yres=0, so a good xres must not be stored before yres has
    // passed its check.
    EXPECT_EQ(width, 320);
}

}  // namespace
