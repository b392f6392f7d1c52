// Draws the show's clouds as vector animations in the mesh text format (CR LF lines): opening
// frames in which the cloud puffs itself up, then a loop of slightly different rest frames.
#pragma once
#include <string>
#include <vector>

namespace clouds {

struct Puff {
    float x, y, radius;
};

// What one cloud file holds; the layout is fixed so its counts can be checked after parsing.
struct CloudPlan {
    std::vector<Puff> body;   // joined into one outline, in the order they appear
    std::vector<Puff> wisps;  // small separate puffs, each its own mesh
    int wispFrom;             // first frame that shows the wisps
    int restFrames;           // frames after the opening, the rest loop
    int frameMs;              // time between opening frames
    int seed;

    int openingFrames() const { return static_cast<int>(body.size()) + 1; }
    int frameCount() const { return openingFrames() + restFrames; }
    int restIndex() const { return openingFrames(); }
    int meshesInFrame(int frame) const { return 1 + (frame >= wispFrom ? static_cast<int>(wisps.size()) : 0); }
};

// The two clouds of the show, in the 640 x 480 space before the part moves them: "cloud1.txt"
// is wide (the part slides it from +100 to +33 in x), "cloud2.txt" compact, as it is shown both
// far left (x offset -25 to -115) and far right (+300 to +260); both sit high above the grass.
inline CloudPlan cloudPlan(int number) {
    if (number == 1) {
        return {{{335, 80, 36}, {300, 88, 30}, {372, 86, 32}, {268, 96, 24}, {405, 96, 25}, {318, 60, 28},
                 {355, 58, 30}, {240, 102, 16}, {430, 103, 16}},
                {{205, 104, 9}, {463, 100, 8}},
                6, 5, 110, 1};
    }
    return {{{235, 65, 32}, {205, 74, 26}, {265, 72, 28}, {180, 84, 18}, {292, 82, 20}, {222, 48, 22},
             {252, 46, 20}, {160, 90, 11}, {312, 90, 11}},
            {{140, 94, 7}, {333, 92, 6}},
            7, 4, 90, 2};
}

// The file text for a plan; throws std::runtime_error if an outline cannot be drawn cleanly.
std::string drawCloud(const CloudPlan& plan);

}  // namespace clouds
