#include "resources/AudioPlayer.h"

#include <algorithm>

#include "platform/Exception.h"
#include "platform/MemoryStream.h"
#include "platform/SoundStream.h"
#include "resources/FileSystem.h"

namespace {

// The player's failures are allocated and thrown by pointer; the entry point catches that form.
[[noreturn]] void fail(const std::string& message, int line) {
    throw new prcore::Exception("", message, "src/AudioPlayer", line);
}

}  // namespace

AudioPlayer& AudioPlayer::instance() {
    // Never destroyed: the streams play until the process ends. A failed start is retried.
    static AudioPlayer* player = new AudioPlayer;
    return *player;
}

AudioPlayer::AudioPlayer() {
    if (!platform::SoundStream::initOutput(platform::SoundStream::Rate)) throw 0;
    if (!platform::SoundStream::startOutput()) throw 2;
}

void AudioPlayer::shutdown() { platform::SoundStream::shutdownOutput(); }

void AudioPlayer::load(const std::string& name) {
    if (sounds_.count(name)) return;
    const std::string message = "Couldn't load '" + name + "'";
    std::unique_ptr<prcore::MemoryStream> bytes(FileSystem::instance().open(name));
    if (!bytes) fail(message, __LINE__);
    std::unique_ptr<platform::SoundStream> stream = platform::SoundStream::createFromMemory(bytes->data(), bytes->size());
    if (!stream) fail(message, __LINE__);
    // Started and paused at once, as the show expects of a loaded sound; the rewind undoes any
    // audio the device thread may have taken in between, so it sits exactly at its start.
    if (!stream->play(true)) fail(message, __LINE__);
    if (!stream->pause()) fail(message, __LINE__);
    if (!stream->setPosition(0)) fail(message, __LINE__);
    sounds_.emplace(name, Sound{std::move(bytes), std::move(stream)});
}

void AudioPlayer::play(const std::string& name) {
    const std::string message = "Couldn't play '" + name + "'";
    load(name);
    platform::SoundStream& stream = *sounds_.at(name).stream;
    if (!stream.setPosition(0)) fail(message, __LINE__);
    if (!stream.resume()) fail(message, __LINE__);
}

void AudioPlayer::stop(const std::string& name) {
    const std::string message = "Couldn't stop '" + name + "'";
    auto it = sounds_.find(name);
    if (it == sounds_.end()) return;
    if (!it->second.stream->pause()) fail(message, __LINE__);
}

void AudioPlayer::seek(const std::string& name, int32_t timeMs) {
    load(name);
    const std::string message = "Couldn't seek '" + name + "' to " + std::to_string(timeMs) + " ms";
    platform::SoundStream& stream = *sounds_.at(name).stream;
    float seconds = static_cast<float>(timeMs) * 0.001f;
    // The low 32 bits, read as signed: a negative position is a failure.
    auto bytes = static_cast<int32_t>(static_cast<uint32_t>(stream.seconds2Bytes(seconds)));
    if (bytes < 0) fail(message, __LINE__);
    if (!stream.setPosition(bytes)) fail(message, __LINE__);
}

bool AudioPlayer::isPlaying(const std::string& name) {
    load(name);
    return sounds_.at(name).stream->state() == platform::SoundStream::State::Playing;
}

std::optional<double> AudioPlayer::heardMs(const std::string& name) const {
    auto it = sounds_.find(name);
    if (it == sounds_.end()) return std::nullopt;
    const platform::SoundStream& stream = *it->second.stream;
    if (stream.state() != platform::SoundStream::State::Playing) return std::nullopt;
    // Music nobody hears (the output lost) is not there to follow.
    if (!platform::SoundStream::outputHeard()) return std::nullopt;
    return static_cast<double>(stream.heardFrame()) * 1000.0 / platform::SoundStream::Rate;
}

void AudioPlayer::skipAhead(const std::string& name, double ms) {
    auto it = sounds_.find(name);
    if (it == sounds_.end() || !(ms > 0)) return;
    platform::SoundStream& stream = *it->second.stream;
    const int64_t target = stream.position() + stream.seconds2Bytes(ms / 1000.0);
    // The length only past the end: where decoding runs on the caller's thread it costs the whole rest.
    if (!stream.setPosition(target) && !stream.setPosition(stream.length()))
        fail("Couldn't move '" + name + "' forward", __LINE__);
}
