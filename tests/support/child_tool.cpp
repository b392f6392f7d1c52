// A program for the child-process cases, the same on every platform (a Windows machine has no tee,
// true or false):
//   child_tool tee FILE          copies its input to FILE and to its output
//   child_tool args FILE ARG...  writes each ARG to FILE, one per line, as it received them
//   child_tool exit N            ends at once with status N, reading nothing
#include <cstdio>
#include <cstdlib>
#include <cstring>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    // Bytes through unchanged, as on every other platform (no CR before each line end).
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    if (argc >= 3 && std::strcmp(argv[1], "exit") == 0) return std::atoi(argv[2]);
    if (argc < 3) return 100;
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) return 101;
    if (std::strcmp(argv[1], "args") == 0) {
        for (int i = 3; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
    } else if (std::strcmp(argv[1], "tee") == 0) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
            std::fwrite(buffer, 1, n, out);
            std::fwrite(buffer, 1, n, stdout);
        }
    } else {
        return 100;
    }
    return std::fclose(out) == 0 ? 0 : 102;
}
