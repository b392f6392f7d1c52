// One closed outline of a vector animation frame, read from mesh text: drawn as a white fill through
// the tessellator with a thin grey outline; it can jitter away from its rest shape and be restored.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/Geometry.h"

class Renderer;

// A read position in mesh text. Each line format is matched from the start of the current line the
// way scanf would (its whitespace may run past the line's end); the reader then moves past the next
// line feed, or stays when there is none, so a last line without one is read again for every item
// still counted. The text ends at `end`: no terminator is needed.
class MeshText {
public:
    // The memory all items read from one text may take. Counts are honoured as written up to it; only
    // a forged count that no animation could need is cut short, so a few bytes cannot claim gigabytes.
    static constexpr size_t RoomBytes = size_t{4} << 20;

    MeshText(const char* begin, const char* end);
    void nextLine();
    // How many items of `bytes` each the room left holds, at most `count` (none for a negative count).
    size_t roomFor(int32_t count, size_t bytes) const;
    // Takes the room for one item of `bytes`; false, taking nothing, once it is used up.
    bool takeRoom(size_t bytes);

    // Matches one format piece after another from the start of the current line; after the first
    // mismatch every later piece fails too, and the targets of failed conversions keep their values.
    class Scan {
    public:
        explicit Scan(const MeshText& text) : p_(text.pos_), end_(text.end_) {}
        Scan& space();
        Scan& literal(const char* text);
        Scan& integer(int32_t& out);  // %d: saturates at the int32 limits
        Scan& number(float& out);     // %f: finite decimal numbers only
        bool ok() const { return ok_; }

    private:
        const char* p_;
        const char* end_;
        bool ok_ = true;
    };

private:
    const char* pos_;
    const char* end_;
    size_t roomLeft_ = RoomBytes;
};

class Mesh {
public:
    Mesh() = default;
    virtual ~Mesh() = default;

    // Reads "vertices=%d" and that many "x=%f,y=%f" lines, then reset(). A vertex line that does not
    // match appends what it could read, the rest as 0.
    void parse(MeshText& text);
    // The room one vertex takes: its rest and its current copy.
    static constexpr size_t VertexBytes = 2 * sizeof(Point2);
    void addVertex(float x, float y);
    void reset();
    void restore();
    void setJitter(bool on) { jittering_ = on; }
    bool jitterDue() const;
    void jitter();
    // White fill, tessellated; the outline is a grey loop 1.5 wide (the line width is restored).
    void drawFilled(Renderer& renderer, Point2 position, float alpha);
    void drawOutline(Renderer& renderer, Point2 position, float alpha);

    const std::vector<Point2>& restVertices() const { return rest_; }
    const std::vector<Point2>& currentVertices() const { return current_; }
    bool isJittering() const { return jittering_; }
    int32_t nextJitterTime() const { return nextJitterTime_; }

private:
    std::vector<Point2> rest_;
    std::vector<Point2> current_;
    bool jittering_ = false;
    int32_t nextJitterTime_ = 0;
};
