// Owns the ordered list of parts and the index of the current one; switches, renders the current
// part's frame and shuts down. Slot 0 holds a plain placeholder part until setFirst replaces it.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "parts/Part.h"

class Renderer;

class PartManager {
public:
    static PartManager& instance();

    void setFirst(Part* part);
    void add(Part* part);
    void initialiseAll();
    // Ignored when `index` is past the last part.
    void switchTo(uint32_t index);
    // The current part's frame, then whatever the renderer still holds of it is handed over.
    void renderCurrent();
    // The drawing object the parts share (none by default, for parts that draw nothing).
    void setRenderer(Renderer* renderer) { renderer_ = renderer; }
    void shutdown();
    // Back to the placeholder alone, as made: for parts built anew (the caller deactivated and keeps
    // the old ones).
    void clear();

    uint32_t current() const { return current_; }
    size_t count() const { return parts_.size(); }
    Part* part(size_t index) const { return parts_[index]; }

    PartManager();  // public so that tests can make their own

private:
    std::unique_ptr<Part> placeholder_;
    std::vector<Part*> parts_;
    uint32_t current_ = 0;
    Renderer* renderer_ = nullptr;
};
