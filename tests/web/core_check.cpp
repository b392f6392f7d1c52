// Reads a data archive the way the show does and prints what it holds, so that a build for the
// browser (run in node) can be compared line for line with the same program built for the desktop.
//   rulo_core_check DATA.RULO [PCM_OUT]
//   rulo_core_check --compare-pcm PCM PCM    prints samples, differing samples, largest difference
// Every entry is inflated and hashed; PNG entries are decoded (libpng) and their pixels hashed;
// the soundtrack is decoded whole (mpg123), its samples written to PCM_OUT for --compare-pcm; each
// cloud drawing is parsed and its vertices hashed, and so are numbers at the edges of the mesh
// text's grammar; the command-line reader parses a fixed line and the generator gives its first
// draws. Exit status 1 with a message on any failure.
#include <mpg123.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "platform/Exception.h"
#include "platform/ImageCodec.h"
#include "platform/MemoryStream.h"
#include "platform/Random.h"
#include "resources/Archive.h"
#include "resources/Mesh.h"
#include "resources/MeshAnimation.h"

namespace {

// FNV-1a, 64 bits: the same bytes give the same figure on every platform.
uint64_t hashBytes(const void* data, size_t size, uint64_t hash = 1469598103934665603ull) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The whole soundtrack as 16-bit samples: rate, channels and frames decoded; the samples go to
// PCMOUT when given.
bool decodeMp3(const prcore::MemoryStream& stream, const std::string& name, std::FILE* pcmOut) {
    int error = MPG123_OK;
    // The portable C decoder, the only one a WebAssembly build has: the desktop would pick its SIMD
    // decoders, whose samples differ in the last bits.
    mpg123_handle* handle = mpg123_new("generic", &error);
    if (!handle) {
        std::fprintf(stderr, "core_check: mpg123_new: %s\n", mpg123_plain_strerror(error));
        return false;
    }
    mpg123_param(handle, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0.0);
    long rate = 0;
    int channels = 0, encoding = 0;
    uint64_t samples = 0;
    bool ok = mpg123_open_feed(handle) == MPG123_OK &&
              mpg123_feed(handle, stream.data(), static_cast<size_t>(stream.size())) == MPG123_OK;
    std::vector<unsigned char> out(1 << 16);
    while (ok) {
        size_t done = 0;
        int result = mpg123_read(handle, out.data(), out.size(), &done);
        if (pcmOut && std::fwrite(out.data(), 1, done, pcmOut) != done) {
            std::fprintf(stderr, "core_check: cannot write the decoded samples\n");
            ok = false;
        }
        samples += done / 2;
        if (result == MPG123_NEW_FORMAT) {
            mpg123_getformat(handle, &rate, &channels, &encoding);
        } else if (result == MPG123_NEED_MORE || result == MPG123_DONE) {
            break;
        } else if (result != MPG123_OK) {
            std::fprintf(stderr, "core_check: decoding %s: %s\n", name.c_str(), mpg123_strerror(handle));
            ok = false;
        }
    }
    mpg123_delete(handle);
    if (!ok) return false;
    if (channels == 0) {
        std::fprintf(stderr, "core_check: %s decodes to no audio\n", name.c_str());
        return false;
    }
    // The samples themselves are compared apart (--compare-pcm): builds round the last bits differently.
    std::printf("mp3 %s: %ld Hz, %d channels, %llu frames\n", name.c_str(), rate, channels,
                static_cast<unsigned long long>(samples / channels));
    return true;
}

}  // namespace

// Two files of 16-bit samples: how many there are, how many differ and by how much at most.
int comparePcm(const char* first, const char* second) {
    try {
        prcore::MemoryStream a(first), b(second);
        if (a.size() != b.size()) {
            std::printf("pcm: %d and %d bytes\n", a.size(), b.size());
            return 1;
        }
        int32_t samples = a.size() / 2, differing = 0, largest = 0;
        for (int32_t i = 0; i < samples; ++i) {
            int16_t x, y;
            std::memcpy(&x, a.data() + 2 * i, 2);
            std::memcpy(&y, b.data() + 2 * i, 2);
            int32_t d = x > y ? x - y : y - x;
            differing += d != 0;
            largest = std::max(largest, d);
        }
        std::printf("%d %d %d\n", samples, differing, largest);
        return 0;
    } catch (const prcore::Exception& e) {
        std::fprintf(stderr, "core_check: %s\n", e.message().c_str());
        return 1;
    }
}

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--compare-pcm") return comparePcm(argv[2], argv[3]);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: rulo_core_check DATA.RULO [PCM_OUT]\n"
                             "       rulo_core_check --compare-pcm PCM PCM\n");
        return 2;
    }
    std::FILE* pcmOut = nullptr;
    if (argc == 3 && !(pcmOut = std::fopen(argv[2], "wb"))) {
        std::fprintf(stderr, "core_check: cannot write %s\n", argv[2]);
        return 1;
    }
    if (mpg123_init() != MPG123_OK) {
        std::fprintf(stderr, "core_check: mpg123_init failed\n");
        return 1;
    }
    try {
        // The index is read by the archive itself; the names come from its own listing file.
        prcore::MemoryStream whole(argv[1]);
        std::string text(reinterpret_cast<const char*>(whole.data()), static_cast<size_t>(whole.size()));
        std::vector<std::string> names;
        for (size_t at = text.find("entry="); at != std::string::npos; at = text.find("entry=", at + 1)) {
            size_t end = text.find(' ', at);
            if (end == std::string::npos) break;
            names.push_back(text.substr(at + 6, end - at - 6));
        }
        if (names.empty()) {
            std::fprintf(stderr, "core_check: %s lists no entries\n", argv[1]);
            return 1;
        }
        Archive archive(argv[1]);
        for (const std::string& name : names) {
            prcore::MemoryStream* stream = archive.open(name);
            if (!stream) {
                std::fprintf(stderr, "core_check: %s lists %s but cannot open it\n", argv[1], name.c_str());
                return 1;
            }
            std::printf("entry %s: %d bytes, %016llx\n", name.c_str(), stream->size(),
                        static_cast<unsigned long long>(hashBytes(stream->data(), stream->size())));
            if (endsWith(name, ".png")) {
                prcore::Bitmap bitmap;
                bitmap.load(*stream, name);
                std::printf("png %s: %dx%d, pixels %016llx\n", name.c_str(), bitmap.width(), bitmap.height(),
                            static_cast<unsigned long long>(hashBytes(
                                bitmap.pixels(), sizeof(uint32_t) * bitmap.width() * bitmap.height())));
            } else if (endsWith(name, ".mp3")) {
                if (!decodeMp3(*stream, name, pcmOut)) return 1;
            } else if (endsWith(name, ".txt")) {
                MeshAnimation animation;
                animation.parse(reinterpret_cast<const char*>(stream->data()), static_cast<size_t>(stream->size()));
                size_t meshes = 0, vertices = 0;
                uint64_t hash = 1469598103934665603ull;
                for (size_t f = 0; f < animation.frameCount(); ++f) {
                    MeshFrame& frame = animation.frame(f);
                    int32_t time = frame.time();
                    hash = hashBytes(&time, sizeof time, hash);
                    for (size_t m = 0; m < frame.meshCount(); ++m) {
                        const std::vector<Point2>& rest = frame.mesh(m).restVertices();
                        hash = hashBytes(rest.data(), rest.size() * sizeof(Point2), hash);
                        vertices += rest.size();
                    }
                    meshes += frame.meshCount();
                }
                std::printf("mesh %s: %zu frames, %zu meshes, %zu vertices, rest index %d, %016llx\n",
                            name.c_str(), animation.frameCount(), meshes, vertices, animation.restIndex(),
                            static_cast<unsigned long long>(hash));
            }
            delete stream;
        }
        // Numbers at the edges of the mesh text's grammar, read as vertices.
        static const char edges[] =
            "vertices=11\nx=1.e5,y=-.5\nx=+2.5,y=1e\nx=0x10,y=3\nx=1e39,y=7\nx=-0,y=1e-50\nx=1e-40,y=-1e-45\n"
            "x=1e-50,y=5\nx=1e-46,y=6\n"
            "x=123456789012345678901234567890,y=0.1\nx=inf,y=2\nx=.,y=4";
        Mesh edgeMesh;
        MeshText edgeText(edges, edges + sizeof edges - 1);
        edgeMesh.parse(edgeText);
        std::printf("edges:");
        for (const Point2& p : edgeMesh.restVertices()) std::printf(" (%a, %a)", p.x, p.y);
        std::printf("\n");
        Settings settings("fullscreen=false xres=800 yres=600 start=120000 aspect=keep");
        std::printf("settings: fullscreen %d, %dx%d, start %d, aspect %s\n", settings.getBool("fullscreen"),
                    settings.getInt("xres"), settings.getInt("yres"), settings.getInt("start"),
                    settings.getString("aspect").c_str());
        std::printf("rand:");
        for (int i = 0; i < 5; ++i) std::printf(" %d", crt::rand());
        std::printf("\n");
    } catch (const prcore::Exception& e) {
        std::fprintf(stderr, "core_check: %s\n", e.message().c_str());
        return 1;
    }
    if (pcmOut && std::fclose(pcmOut) != 0) {
        std::fprintf(stderr, "core_check: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
