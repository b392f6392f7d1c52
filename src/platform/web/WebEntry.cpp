// The page's entry: the page calls main with the words of its options (see web/site/page.js), and
// hears how far a later start has come (Module.ruloStartProgress), which its frames reach in slices.
#include "app/StartSkip.h"
#include "platform/Entry.h"

extern "C" {
// web/lib/rulo_platform.js
void rulo_start_progress(double share);
}

int main(int argc, char** argv) {
    RealTimeStart::onProgress = [](double share) { rulo_start_progress(share); };
    return platform::runProgram(platform::joinArguments(argc, argv));
}
