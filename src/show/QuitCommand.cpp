#include "show/QuitCommand.h"

#include "platform/Platform.h"
#include "resources/AudioPlayer.h"

void QuitCommand::execute(uintptr_t) {
    const char* const music = "rulo_p.mp3";
    AudioPlayer& player = AudioPlayer::instance();
    // Only a playing stream is paused: pausing a paused one is a failure of the player.
    if (player.isPlaying(music)) player.stop(music);
    // The audio thread reads the player's buffers; stop it before exit tears them down.
    AudioPlayer::shutdown();
    platform::endProcess(0);
}
