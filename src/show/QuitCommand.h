// Escape's command in every part: pauses the soundtrack when it is playing, then ends the process
// at once with status 0 (no shutdown, no closing boxes). Errors of the audio player propagate.
#pragma once
#include "time/Command.h"

class QuitCommand : public Command {
public:
    void execute(uintptr_t argument) override;
};
