// A hand-drawn vector animation from mesh text: frames of meshes played in time order from start(),
// then a rest loop showing random tail frames whose outlines tremble. Drawn only when started and visible.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Geometry.h"
#include "resources/Mesh.h"

class Renderer;

class MeshFrame {
public:
    virtual ~MeshFrame() = default;
    // Reads " meshes=%d, time=%d" and that many meshes. An unreadable time counts as 0.
    void parse(MeshText& text);
    void drawFilled(Renderer& renderer, Point2 position, float alpha);
    void drawOutline(Renderer& renderer, Point2 position, float alpha);
    void setJitter(bool on);
    // Snaps some of the first meshes back to rest (nothing for a frame without meshes).
    void restoreSome();
    int32_t time() const { return time_; }

    size_t meshCount() const { return meshes_.size(); }
    Mesh& mesh(size_t i) { return *meshes_[i]; }

private:
    std::vector<std::unique_ptr<Mesh>> meshes_;
    int32_t time_ = 0;
};

class MeshAnimation {
public:
    MeshAnimation() = default;
    virtual ~MeshAnimation() = default;

    // Reads the named file through the file system; raises prcore::Exception naming a missing file.
    void load(const std::string& name);
    // Parses mesh text held in memory (what load does with the file's bytes).
    void parse(const char* text, size_t size);
    void setRestIndex(int32_t restIndex);
    void start();
    void setPosition(float x, float y) { position_ = {x, y}; }
    void setAlpha(float alpha) { alpha_ = alpha; }
    // Advances the playback by the show clock and draws the frame it reaches.
    void draw(Renderer& renderer);

    size_t frameCount() const { return frames_.size(); }
    MeshFrame& frame(size_t i) { return *frames_[i]; }
    uint32_t currentIndex() const { return currentIndex_; }
    int32_t startTime() const { return startTime_; }
    int32_t restIndex() const { return restIndex_; }
    int32_t restFrame() const { return restFrame_; }
    int32_t nextSwitchTime() const { return nextSwitchTime_; }

private:
    int32_t pickRestFrame(int32_t now);

    std::vector<std::unique_ptr<MeshFrame>> frames_;
    uint32_t currentIndex_ = 0;
    int32_t startTime_ = -1;
    Point2 position_{0.0f, 0.0f};
    int32_t restIndex_ = 1000000;
    int32_t restFrame_ = -1;
    int32_t nextSwitchTime_ = -1;
    float alpha_ = 0.0f;
};
