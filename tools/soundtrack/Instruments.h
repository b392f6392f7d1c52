// The soundtrack's voices. Each renders one note or hit into the mix at a frame index; the hits
// that mark cues begin with a sharp click on their exact frame so picture and sound line up.
#pragma once
#include <cstddef>

#include "Dsp.h"

namespace synth {

// A bright, very short click: the audible edge of every cue (its energy is gone within 10 ms).
void tick(Mix& mix, size_t at, float amp, float pan);

void kick(Mix& mix, size_t at, float amp);
// Snare body (tone and dark noise); cue snares add a tick for their edge.
void snare(Mix& mix, size_t at, float amp, float pan);
// Open or closed hi-hat; `decay` is the time constant in seconds.
void hat(Mix& mix, size_t at, float amp, float pan, double decay);
// A small sine sparkle (the sun's beat).
void blip(Mix& mix, size_t at, float hz, float amp, float pan);
// A wooden knock of two modes (the flicker bars).
void wood(Mix& mix, size_t at, float hz, float amp, float pan);
// A short metallic FM strike (the tile walls).
void bell(Mix& mix, size_t at, float hz, float amp, float pan);
// A deep impact with a dark splash for the big moments of the schedule.
void boom(Mix& mix, size_t at, float amp);

void padNote(Mix& mix, size_t at, size_t length, float hz, float amp, float pan, float cutoff);
void bassNote(Mix& mix, size_t at, size_t length, float hz, float amp);
void pluck(Mix& mix, size_t at, float hz, float amp, float pan, float brightness);
void leadNote(Mix& mix, size_t at, size_t length, float hz, float amp, float pan);
// Band-passed noise sweeping upwards, louder towards its end.
void riser(Mix& mix, size_t at, size_t length, float amp);

// Whole-buffer effects: a stereo reverb and a ping-pong echo, each added into `out`.
void applyReverb(const Bus& in, Bus& out, float roomSize, float damping, float wet);
void applyEcho(const Bus& in, Bus& out, double delayMs, float feedback, float wet);

}  // namespace synth
