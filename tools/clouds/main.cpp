// rulo_clouds OUTDIR: writes OUTDIR/cloud1.txt and OUTDIR/cloud2.txt.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "CloudDrawer.h"

// Returns 2 for wrong usage and 1 for a failure.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    try {
        std::filesystem::create_directories(argv[1]);
        for (int number : {1, 2}) {
            const std::string path = (std::filesystem::path(argv[1]) / ("cloud" + std::to_string(number) + ".txt")).string();
            // The text is complete before the file is opened, so an outline that throws leaves an
            // existing file as it was.
            const std::string text = clouds::drawCloud(clouds::cloudPlan(number));
            // Binary mode keeps the CR LF line ends exactly as drawCloud wrote them.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << text;
            // Closing flushes buffered data, so the check below also catches late write errors.
            out.close();
            if (!out) throw std::runtime_error("'" + path + "': write error");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rulo_clouds: %s\n", e.what());
        return 1;
    }
    return 0;
}
