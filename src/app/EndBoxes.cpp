/*
 * Hands the texts built in the header to the platform's message box, the frame-rate one on request
 * only.
 */
#include "app/EndBoxes.h"

#include "platform/Platform.h"

bool showFrameRate = false;

void showCredits() { platform::messageBox(creditsText(), "", platform::MbRtlReading); }

void showFrameRateBox(uint32_t startMs, uint32_t endMs, int32_t frames) {
    if (!showFrameRate) return;
    platform::messageBox(frameRateText(startMs, endMs, frames), "", platform::MbOk);
}
