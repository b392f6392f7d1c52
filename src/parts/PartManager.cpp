/*
 * Drives one current slot of a list of borrowed parts; only the placeholder is owned here.
 * Switching moves that slot, rendering draws it, and shutdown deactivates it before releasing
 * every part in the list.
 */
#include "parts/PartManager.h"

#include "render/Renderer.h"

PartManager& PartManager::instance() {
    static PartManager manager;
    return manager;
}

PartManager::PartManager() : placeholder_(std::make_unique<Part>()) { parts_.push_back(placeholder_.get()); }

void PartManager::setFirst(Part* part) {
    if (parts_.empty())
        parts_.push_back(part);
    else
        parts_[0] = part;
}

void PartManager::add(Part* part) { parts_.push_back(part); }

void PartManager::initialiseAll() {
    for (Part* part : parts_) part->initialise();
}

void PartManager::switchTo(uint32_t index) {
    if (index >= parts_.size()) return;
    // The old part is deactivated before the new one is activated; switching to the current index
    // does both to the same part.
    parts_[current_]->deactivate();
    current_ = index;
    parts_[index]->activate();
}

void PartManager::renderCurrent() {
    if (current_ < parts_.size()) parts_[current_]->renderFrame();
    if (renderer_) renderer_->flush();
}

void PartManager::shutdown() {
    parts_[current_]->deactivate();
    for (Part* part : parts_) part->release();
}

void PartManager::clear() {
    parts_.assign(1, placeholder_.get());
    current_ = 0;
}
