// Vector animation text (frames of meshes of vertices) loaded through the file system, then played
// back on a stepped clock with every mesh made to jitter and restored. The items read must fit the
// room one text is given, every vertex must be a finite number, and a restore must give back
// exactly what was read.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "render/NullRenderer.h"
#include "FuzzSupport.h"
#include "platform/Random.h"
#include "platform/TickSource.h"
#include "render/Renderer.h"
#include "resources/MeshAnimation.h"
#include "time/Clock.h"

namespace {


bool sameShape(const std::vector<Point2>& a, const std::vector<Point2>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzzing::InputOpener* opener = [] {
        auto* o = new fuzzing::InputOpener;
        FileSystem::instance().addOpener(o);
        return o;
    }();
    static platform::SteppedTickSource ticks;
    platform::setTickSource(&ticks);
    ticks.set(0);
    Clock::instance().restart();
    Clock::instance().update();
    crt::srand(1);

    const std::string name = "data/clouds/fuzz.txt";
    opener->serve(name, data, size);
    MeshAnimation animation;
    try {
        animation.load(name);
    } catch (const prcore::Exception& e) {
        fuzzing::requireNamed(e, name);
        return 0;
    }

    // A last line without a line feed is read again for every item still counted, so counts may
    // reach far past the text's lines, but never past the room one text is given.
    size_t vertices = 0, meshes = 0;
    for (size_t f = 0; f < animation.frameCount(); ++f) {
        MeshFrame& frame = animation.frame(f);
        meshes += frame.meshCount();
        for (size_t m = 0; m < frame.meshCount(); ++m) {
            const std::vector<Point2>& rest = frame.mesh(m).restVertices();
            vertices += rest.size();
            for (const Point2& p : rest)
                if (!std::isfinite(p.x) || !std::isfinite(p.y)) std::abort();
        }
    }
    if (vertices * Mesh::VertexBytes + meshes * sizeof(Mesh) + animation.frameCount() * sizeof(MeshFrame) >
        MeshText::RoomBytes)
        std::abort();

    // Playback: the sequence, then the rest loop, at steps taken from the input's first bytes.
    NullRenderer renderer;
    animation.setAlpha(1.0f);
    animation.setPosition(10.0f, 20.0f);
    animation.start();
    for (size_t k = 0; k < 12; ++k) {
        ticks.advance(size > k ? 1u + data[k] * 40u : 997u);
        Clock::instance().update();
        animation.draw(renderer);
        if (animation.restFrame() >= static_cast<int32_t>(std::max<size_t>(animation.frameCount(), 1))) std::abort();
        if (animation.currentIndex() >= std::max<size_t>(animation.frameCount(), 1)) std::abort();
    }

    for (size_t f = 0; f < animation.frameCount(); ++f) {
        MeshFrame& frame = animation.frame(f);
        frame.setJitter(true);
        frame.restoreSome();
        for (size_t m = 0; m < frame.meshCount(); ++m) {
            Mesh& mesh = frame.mesh(m);
            mesh.jitter();
            mesh.restore();
            if (!sameShape(mesh.restVertices(), mesh.currentVertices())) std::abort();
        }
    }
    platform::setTickSource(nullptr);
    return 0;
}
