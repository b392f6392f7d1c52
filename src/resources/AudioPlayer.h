// The show's sound: each file, by name, kept as a stream playing from its bytes in memory. Load,
// play from the start, pause (stop), seek, ask whether playing. Failures throw prcore::Exception*.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class SoundStream;
}
namespace prcore {
class MemoryStream;
}

class AudioPlayer {
public:
    // The first call opens the audio output (throws the plain integer 0 or 2 on failure).
    static AudioPlayer& instance();

    void load(const std::string& name);
    void play(const std::string& name);
    // Pauses; a name never loaded is ignored.
    void stop(const std::string& name);
    void seek(const std::string& name, int32_t timeMs);
    bool isPlaying(const std::string& name);
    // The file time in ms a listener hears of `name` now: the position the output has consumed,
    // less what it still holds. Nothing when the name is not loaded, not playing, or not heard (the
    // output lost).
    std::optional<double> heardMs(const std::string& name) const;
    // Moves `name` forward by `ms` of file time (to its end at most) without changing whether it
    // plays; a name not loaded is ignored.
    void skipAhead(const std::string& name, double ms);

    // Stops the output so that no audio thread outlives the show (exit paths).
    static void shutdown();

private:
    AudioPlayer();
    struct Sound {
        std::unique_ptr<prcore::MemoryStream> bytes;
        std::unique_ptr<platform::SoundStream> stream;
    };
    std::map<std::string, Sound> sounds_;
};
