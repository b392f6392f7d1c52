// The piece itself: which voices play what and when, following the show's five parts, with a
// percussive hit on every cue of the show's tables mapped to file time.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "Dsp.h"

namespace synth {

inline constexpr int32_t soundtrackLengthMs = 292000;

// Every cue the music must mark, in file milliseconds, ascending (repeats removed).
std::vector<int32_t> cueTimesInFile();

// The master gain at a file time: 1 through the show, closing to silence soon after the
// screen turns black in the finale, 0 from there to the end of the file.
float masterFade(double fileMs);

// Writes the whole arrangement into `mix` (sized to soundtrackLengthMs); `progress` receives
// the fraction 0..1 done as the voices are rendered.
void renderArrangement(Mix& mix, const std::function<void(double)>& progress);

}  // namespace synth
