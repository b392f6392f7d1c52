// Encodes a stereo float buffer to a constant-bit-rate MP3 file with libmp3lame, including the
// LAME/Info tag at the front so decoders trim the encoder delay and padding (gapless playback).
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace synth {

// Writes `path` (through a temporary file renamed at the end, so a failed run leaves no partial
// file). Throws std::runtime_error naming the file on any failure.
void writeMp3(const std::string& path, const std::vector<float>& left, const std::vector<float>& right, int kbps,
              const std::function<void(double)>& progress);

}  // namespace synth
