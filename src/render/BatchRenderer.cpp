#include "render/BatchRenderer.h"

#include <algorithm>

#include "base/Image.h"

namespace {
// How far past its triangles a primitive's pixels may lie, in window pixels: a pixel is drawn when
// its centre is covered, so none lies wholly outside; the rest is room for rounding.
constexpr float MarginPixels = 0.5f;
// Depth steps used at most: a float holds the step's centre exactly.
constexpr int MaxDepthBits = 20;

// Blended, and under half a level of alpha at every corner (so everywhere between them, whatever
// the texture holds): each pixel moves by less than half a level, which rounds back to what it
// had. (Fading tracks leave the gradient panel at such an alpha over most of the picture.)
bool changesNothing(const TriangleBatch& primitive) {
    if (!primitive.state.blending) return false;
    for (const BatchVertex& v : primitive.vertices)
        if (!(v.a < 0.5f / 255.0f)) return false;
    return true;
}

// Its pixels do not depend on what lies below: written as they are, or blended untextured at full
// alpha at every corner (a texel's alpha may be anything).
bool isOpaque(const TriangleBatch& primitive) {
    if (!primitive.state.blending) return true;
    if (primitive.state.texture >= 0) return false;
    for (const BatchVertex& v : primitive.vertices)
        if (!(v.a >= 1.0f)) return false;
    return true;
}

// Turns the triangles around: the last first.
void reverseTriangles(std::vector<uint32_t>& indices) {
    const size_t triangles = indices.size() / 3;
    if (triangles < 2) return;
    for (size_t i = 0, j = triangles - 1; i < j; ++i, --j)
        for (size_t k = 0; k < 3; ++k) std::swap(indices[i * 3 + k], indices[j * 3 + k]);
}
}  // namespace

BatchRenderer::BatchRenderer(std::unique_ptr<RenderBackend> backend) : backend_(std::move(backend)) {
    batches_.reserve(MaxBatches);
}

void BatchRenderer::prepare() {
    backend_->pixelScale(style_.pixelsAcross, style_.pixelsDown);
    depthBits_ = std::min(backend_->depthBits(), MaxDepthBits);
    prepared_ = true;
}

void BatchRenderer::begin(int primitive) {
    if (!prepared_) prepare();
    if (assembler_.isOpen()) end();
    const PrimitiveAssembler::Output output = PrimitiveAssembler::outputOf(primitive);
    if (output == PrimitiveAssembler::Output::Nothing) return;
    lines_ = output == PrimitiveAssembler::Output::Lines;
    primitive_.state = currentState();
    primitive_.vertices.clear();
    primitive_.indices.clear();
    if (lines_) {
        lineVertices_.clear();
        segments_.clear();
        assembler_.begin(primitive, lineVertices_, segments_);
    } else {
        assembler_.begin(primitive, primitive_.vertices, primitive_.indices);
    }
}

void BatchRenderer::end() {
    if (!assembler_.isOpen()) return;
    assembler_.end();
    if (lines_) {
        for (size_t i = 0; i + 1 < segments_.size(); i += 2)
            strokeSegment(lineVertices_[segments_[i]], lineVertices_[segments_[i + 1]], style_, primitive_.vertices,
                          primitive_.indices);
    }
    if (primitive_.indices.empty() || changesNothing(primitive_)) return;
    if (tightSprites_ && !lines_ && primitive_.state.blending && primitive_.state.texture == boundTexture_ &&
        primitive_.indices.size() == 6)
        cutToBox(primitive_.vertices, boundBox_);
    if (watcher_) watcher_->placed(primitive_, lines_);
    place();
}

// A primitive has to be drawn after every batch that may touch the same pixels (or at the end of
// the latest of them). It joins the first batch from there on that is drawn with its state, or
// starts a batch of its own at the end. Primitives that cannot touch the same pixels look the same
// in either order, so the picture is the one drawing them in the order given makes.
void BatchRenderer::place() {
    if (depthNext_ != 0 && takeDepth()) {
        placeOpaque();
        return;
    }
    const CellSpan cells = reach();
    size_t target = keepOrder_ ? static_cast<size_t>(std::max(covered_.latest(cells), 0)) : 0;
    while (target < open_ && !(batches_[target].state == primitive_.state)) ++target;
    if (target == open_) {
        if (open_ == MaxBatches) {
            flush();
            target = 0;
        }
        if (open_ == batches_.size()) batches_.emplace_back();
        batches_[open_++].state = primitive_.state;
    }
    appendTo(batches_[target]);
    covered_.note(cells, static_cast<int>(target));
}

void BatchRenderer::appendTo(TriangleBatch& batch) const {
    const auto offset = static_cast<uint32_t>(batch.vertices.size());
    batch.vertices.insert(batch.vertices.end(), primitive_.vertices.begin(), primitive_.vertices.end());
    for (const uint32_t index : primitive_.indices) batch.indices.push_back(index + offset);
}

// Primitive n after the clear lies at the centre of depth step 2^bits - 1 - n: each nearer than the
// one before, all nearer than the cleared depth (the last step).
bool BatchRenderer::takeDepth() {
    const uint32_t steps = 1u << depthBits_;
    if (depthNext_ >= steps - 1) {
        // Out of steps: what is held is drawn, and the rest of the frame comes after it in order.
        flush();
        depthNext_ = 0;
        return false;
    }
    const float z = (static_cast<float>(steps - 1 - depthNext_++) + 0.5f) / static_cast<float>(steps);
    for (BatchVertex& v : primitive_.vertices) v.z = z;
    const bool opaque = isOpaque(primitive_);
    primitive_.state.depth = opaque ? DepthUse::Write : DepthUse::Test;
    return opaque;
}

// The depth alone keeps opaque primitives in order, so each joins the one batch of its state.
void BatchRenderer::placeOpaque() {
    size_t target = 0;
    while (target < opaqueOpen_ && !(opaque_[target].state == primitive_.state)) ++target;
    if (target == opaqueOpen_) {
        if (opaqueOpen_ == opaque_.size()) opaque_.emplace_back();
        opaque_[opaqueOpen_++].state = primitive_.state;
    }
    appendTo(opaque_[target]);
}

// The primitive's bounds in virtual units, widened by the margin.
CellSpan BatchRenderer::reach() const {
    const std::vector<BatchVertex>& vertices = primitive_.vertices;
    float minX = vertices.front().x, maxX = minX;
    float minY = vertices.front().y, maxY = minY;
    for (const BatchVertex& v : vertices) {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
    }
    const float marginX = MarginPixels / style_.pixelsAcross, marginY = MarginPixels / style_.pixelsDown;
    return CoverageGrid::span(minX - marginX, minY - marginY, maxX + marginX, maxY + marginY);
}

void BatchRenderer::clear(float r, float g, float b) {
    flush();
    // Every frame begins here: the picture's size may have changed with the window.
    prepare();
    backend_->clear(r, g, b);
    depthNext_ = depthOrder_ && depthBits_ >= 8 ? 1 : 0;
    depthWritten_ = false;
}

void BatchRenderer::vertex(float x, float y, float z) {
    current_.x = x;
    current_.y = y;
    current_.z = z;
    assembler_.add(current_);
}

void BatchRenderer::colour(float r, float g, float b, float a) {
    current_.r = r;
    current_.g = g;
    current_.b = b;
    current_.a = a;
}

void BatchRenderer::texCoord(float s, float t) {
    current_.s = s;
    current_.t = t;
}

// Blending is switched on with the first smoothing and stays on, so that translucent fills keep
// working with smoothing off.
void BatchRenderer::setSmooth(bool on) {
    style_.smooth = on;
    blending_ = blending_ || on;
}

void BatchRenderer::bindTexture(const Image* image) {
    if (image == boundImage_) return;
    boundImage_ = image;
    auto found = textures_.find(image);
    if (found == textures_.end()) {
        found = textures_.emplace(image, Texture{backend_->createTexture(*image), spriteBoxOf(*image)}).first;
        texturing_ = true;
    }
    boundTexture_ = found->second.name;
    boundBox_ = found->second.box;
}

void BatchRenderer::flush() {
    // Front to back: within a primitive too, the later of two triangles over a pixel (both at its
    // depth) is drawn first and keeps it.
    for (size_t i = 0; i < opaqueOpen_; ++i) {
        TriangleBatch& batch = opaque_[i];
        reverseTriangles(batch.indices);
        backend_->draw(batch);
        ++drawCalls_;
        batch.vertices.clear();
        batch.indices.clear();
    }
    depthWritten_ = depthWritten_ || opaqueOpen_ > 0;
    opaqueOpen_ = 0;
    for (size_t i = 0; i < open_; ++i) {
        TriangleBatch& batch = batches_[i];
        // Nothing has written depth since the clear: every test would pass, and costs a read a pixel.
        if (!depthWritten_ && batch.state.depth == DepthUse::Test) batch.state.depth = DepthUse::Off;
        backend_->draw(batch);
        ++drawCalls_;
        batch.vertices.clear();
        batch.indices.clear();
    }
    open_ = 0;
    covered_.clear();
}

DrawState BatchRenderer::currentState() const {
    return {texturing_ ? boundTexture_ : -1, blending_};
}
