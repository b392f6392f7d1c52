// Presenting with a stepped clock: time moves one step per present even before the window has ever
// been activated (when nothing is swapped), so a run that is never shown cannot stall.
#include <gtest/gtest.h>

#include "display/WindowDisplay.h"
#include "platform/TickSource.h"

TEST(WindowPresent, SteppedClockAdvancesOncePerPresentEvenBeforeActivation) {
    platform::SteppedTickSource ticks{1000, 40};
    platform::setTickSource(&ticks);
    ASSERT_FALSE(glwindow::presentEnabled());
    for (int i = 0; i < 3; ++i) glwindow::presentWindow();
    EXPECT_EQ(ticks.now(), 1120u);
    platform::setTickSource(nullptr);
}
