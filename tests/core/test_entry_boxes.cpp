// The boxes' texts: the exact credits layout, the frame rate (including a zero time and a tick
// counter that wrapped during the show) and a failure cut to what a box can show.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/EndBoxes.h"

TEST(EndBoxes, CreditsTextHasTheFixedLayoutAndASpacedAddress) {
    const std::string expected =
        "\n\n\nrulo_p\nby Ostra\n\n\n\n"
        "visuals rulo_p team\naudio our own synthesizer\ninfo C++ / OpenGL / SDL2"
        "\n\n\n\n\n\n\n\n"
        "h t t p : / / r u l o - p . e x a m p l e . o r g"
        "\n\n\n";
    EXPECT_EQ(creditsText(), expected);
}

TEST(EndBoxes, FrameRateText) {
    struct Case {
        uint32_t startMs, endMs;
        int32_t frames;
        const char* text;
    };
    const Case cases[] = {
        {1000, 3000, 120, "fps: 60.000000"},
        {0, 3, 1, "fps: 333.333333"},
        // The counter wrapped: 200 ms before the wrap to 300 ms after it is 500 ms.
        {0xFFFFFF38u, 300, 50, "fps: 100.000000"},
        // Nothing measured: the count stands alone instead of a division by zero.
        {5000, 5000, 7, "fps: n/a (7 frames)"},
        {0, 0, 0, "fps: n/a (0 frames)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frameRateText(c.startMs, c.endMs, c.frames), c.text) << c.startMs << " .. " << c.endMs;
}

TEST(EndBoxes, AFailureIsCutToWhatABoxCanShow) {
    EXPECT_EQ(fitForBox("Diver\n\nno display"), "Diver\n\nno display");
    EXPECT_EQ(fitForBox(""), "");
    // One long line (an option value of 100,000 characters) keeps its start and says it was cut.
    const std::string cut = fitForBox("bad xres: " + std::string(100000, '9'));
    EXPECT_EQ(cut.size(), BoxLineChars);
    EXPECT_EQ(cut.substr(0, 12), "bad xres: 99");
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    // Too many lines: the first BoxLines are kept, then "...".
    std::string many;
    for (int i = 0; i < 100; ++i) many += "line\n";
    const std::string kept = fitForBox(many);
    EXPECT_EQ(static_cast<size_t>(std::count(kept.begin(), kept.end(), '\n')), BoxLines);
    EXPECT_EQ(kept.substr(kept.size() - 4), "\n...");
}
