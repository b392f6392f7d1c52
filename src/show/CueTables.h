// The soundtrack's cue times, in one place: the show schedules its effects on them and the
// soundtrack synthesizer places a percussive event on each, so picture and music agree.
#pragma once
#include <cstdint>

namespace cues {

// Beats that drive the ring blob, ms of the clouds part (only ~7200..20200 are used).
extern const int32_t blobBeats[688];
// Drum hits that make the grass grow, ms of the clouds part.
extern const int32_t grassHits[187];
// Flicker bar spawns, ms of the tiles and ants part.
extern const int32_t barTimes[415];
// Start times of the fourth tile wall, ms of the tiles and ants part.
extern const int32_t wallDStarts[144];
// Mixed hits of the fifth tile wall, ms of the tiles and ants part.
extern const int32_t wallEMixed[1360];

// Further fixed moments of each part's schedule that the music accents (timeline times and the
// moments when something enters), ms of that part, ascending.
extern const int32_t cloudsPartAccents[75];
extern const int32_t boxesPartAccents[7];
extern const int32_t tilesPartAccents[85];
extern const int32_t finalePartAccents[3];

// Where each part's time 0 lies in the soundtrack file, in ms.
inline constexpr int32_t cloudsPartFileMs = 29078;
inline constexpr int32_t boxesPartFileMs = 120563;
inline constexpr int32_t tilesPartFileMs = 159451;
inline constexpr int32_t finalePartFileMs = 278911;

}  // namespace cues
