// The viewing keys of the command line: accepted values, defaults when absent, and refusals that
// name the key and what it takes.
#include <gtest/gtest.h>

#include <string>

#include "app/Settings.h"
#include "app/WatchOptions.h"
#include "platform/Exception.h"

namespace {

// Builds fresh Settings for each line, so no key carries over from one case to the next. A refusal
// leaves as an exception, which fails a test that does not catch it.
WatchOptions read(const std::string& line) {
    Settings settings(line.c_str());
    return readWatchOptions(settings);
}

TEST(WatchOptions, AbsentKeysKeepTheShowAsItWas) {
    const WatchOptions none = read("fullscreen=false xres=800 yres=600");
    // Absent is -1 here and for swapInterval, because 0 is a value a user can give: start=0 or
    // vsync=0.
    EXPECT_EQ(none.startMs, -1);
    EXPECT_FALSE(none.keepAspect);
    EXPECT_EQ(none.samples, 0);
    EXPECT_EQ(none.swapInterval, -1);
    EXPECT_TRUE(none.tightSprites);
    EXPECT_TRUE(none.controls);
    // The length is one more than the last start time accepted, 267832.
    EXPECT_EQ(showLengthMs(), 267833);
}

TEST(WatchOptions, AcceptedValues) {
    EXPECT_EQ(read("start=0").startMs, 0);
    EXPECT_EQ(read("start=159451").startMs, 159451);
    EXPECT_EQ(read("start=267832").startMs, 267832);
    EXPECT_TRUE(read("aspect=keep").keepAspect);
    EXPECT_FALSE(read("aspect=stretch").keepAspect);
    for (int n : {0, 2, 4, 8}) EXPECT_EQ(read("msaa=" + std::to_string(n)).samples, n);
    // Spellings are listed, not matched in any case: TRUE passes here while True is refused below.
    for (const char* on : {"true", "TRUE", "yes", "on", "1"}) EXPECT_EQ(read(std::string("vsync=") + on).swapInterval, 1) << on;
    for (const char* off : {"false", "FALSE", "no", "OFF", "0"}) EXPECT_EQ(read(std::string("vsync=") + off).swapInterval, 0) << off;
    for (const char* on : {"on", "true", "1"}) EXPECT_TRUE(read(std::string("tight=") + on).tightSprites) << on;
    for (const char* off : {"off", "false", "0"}) EXPECT_FALSE(read(std::string("tight=") + off).tightSprites) << off;
    for (const char* on : {"true", "yes", "on", "1"}) EXPECT_TRUE(read(std::string("controls=") + on).controls) << on;
    for (const char* off : {"false", "NO", "off", "0"}) EXPECT_FALSE(read(std::string("controls=") + off).controls) << off;
}

// The start cases sit on the edges: -1 just below the range, 267833 just above it, and
// 99999999999999 too large for 32 bits, which must be refused and not wrapped into range.
TEST(WatchOptions, BadValuesAreRefusedNamingTheKey) {
    const struct {
        const char* line;
        // The beginning of the expected message, not necessarily all of it.
        const char* message;
    } cases[] = {
        {"start=abc", "start=abc: expected a show time in milliseconds from 0 to 267832"},
        {"start=-1", "start=-1: expected"},
        {"start=12s", "start=12s: expected"},
        {"start=267833", "start=267833: expected"},
        {"start=99999999999999", "start=99999999999999: expected"},
        {"aspect=Keep", "aspect=Keep: expected keep"},
        {"aspect=16:9", "aspect=16:9: expected keep"},
        {"msaa=1", "msaa=1: expected 0, 2, 4 or 8"},
        {"msaa=16", "msaa=16: expected 0, 2, 4 or 8"},
        {"msaa=04x", "msaa=04x: expected 0, 2, 4 or 8"},
        {"vsync=True", "vsync=True: expected true or false"},
        {"vsync=2", "vsync=2: expected true or false"},
        {"tight=Off", "tight=Off: expected on (sprites cut to what can show) or off"},
        {"controls=maybe", "controls=maybe: expected true (the keys pause and seek) or false"},
    };
    for (const auto& c : cases) {
        try {
            // The result is dropped, since what counts is that the call throws.
            read(c.line);
            ADD_FAILURE() << c.line << " was accepted";
        } catch (const prcore::Exception& e) {
            // rfind from position 0 can match at the very start or not at all, so this asks
            // whether the message begins with the expected text.
            EXPECT_EQ(e.message().rfind(c.message, 0), 0u) << c.line << ": " << e.message();
        }
    }
}

}  // namespace
