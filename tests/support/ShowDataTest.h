// A drawing test for whole show parts: they read the build's generated data (data.rulo, added once
// behind the file system's disk lookup), play sound on the silent driver and run on `ticks`.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "platform/TickSource.h"
#include "resources/Archive.h"
#include "resources/FileSystem.h"
#include "support/GlTestContext.h"

namespace testgl {

class ShowDataTest : public GlTest {
protected:
    static constexpr const char* DataFile = RULO_BUILD_DIR "/data.rulo";

    static void SetUpTestSuite() {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Kept to the end of the process, as the program keeps its own: the music decodes on a thread
        // of its own straight from the archive's block, and may still be at it when the tests end.
        static Archive* archive = new Archive(DataFile);
        static bool added = false;
        if (!added) FileSystem::instance().addOpener(archive);
        added = true;
    }

    // A subclass that goes on after this should return when HasFatalFailure() says the data is missing.
    void SetUp() override {
        GlTest::SetUp();
        std::FILE* data = std::fopen(DataFile, "rb");
        ASSERT_TRUE(data) << DataFile << " is missing: build the rulo_data target";
        std::fclose(data);
        platform::setTickSource(&ticks);
        ticks.set(0);
    }
    void TearDown() override { platform::setTickSource(nullptr); }

    platform::SteppedTickSource ticks;
};

}  // namespace testgl
