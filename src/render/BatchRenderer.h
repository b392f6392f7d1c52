// The renderer's core, with no drawing interface in it: what the parts draw becomes batches of plain
// triangles with their state, handed to a backend in an order that leaves every pixel as drawing
// each primitive by itself, in the order given, would.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "render/CoverageGrid.h"
#include "render/LineStroke.h"
#include "render/PrimitiveAssembler.h"
#include "render/PrimitiveWatcher.h"
#include "render/RenderBackend.h"
#include "render/Renderer.h"
#include "render/SpriteBox.h"

class BatchRenderer : public Renderer {
public:
    explicit BatchRenderer(std::unique_ptr<RenderBackend> backend);

    void begin(int primitive) override;
    void end() override;
    void clear(float r, float g, float b) override;
    void vertex(float x, float y, float z) override;
    void colour(float r, float g, float b, float a) override;
    void texCoord(float s, float t) override;
    void setSmooth(bool on) override;
    bool isSmooth() override { return style_.smooth; }
    // Polygon edges are left as they are: smoothing them changes no pixel on the drivers the show
    // was tuned on (Mesa), and fringes around fills would.
    void setPolygonSmooth(bool) override {}
    // One texture per image, made by the backend on its first bind.
    void bindTexture(const Image* image) override;
    // What the backend makes before it first draws (RenderBackend::warmUp), made now.
    void warmUp() { backend_->warmUp(); }
    void setTexturing(bool on) override { texturing_ = on; }
    bool texturing() const { return texturing_; }
    // The colour every vertex takes now, for a caller that draws between the parts' frames and
    // must leave it as it found it.
    void currentColour(float& r, float& g, float& b, float& a) const {
        r = current_.r, g = current_.g, b = current_.b, a = current_.a;
    }
    float lineWidth() override { return style_.width; }
    void setLineWidth(float width) override { style_.width = width; }
    void flush() override;

    // Draw calls made so far (one per batch), for tests and measurements.
    uint64_t drawCalls() const { return drawCalls_; }
    // With the order off, every primitive joins the first batch of its state: the fewest draws any
    // renderer could make of the same triangles, though overlaps may then come out in another order.
    // For measuring what keeping the order costs; on by default.
    void setKeepOrder(bool keep) { keepOrder_ = keep; }
    // With depth order on (and a backend that keeps depth), each primitive gets a depth of its own,
    // nearer than every primitive before it since the last clear. The opaque ones (written over
    // whatever lies below) are then drawn first, front to back, writing their depth; the rest
    // after them in the painter's order, tested against it. A pixel that a later opaque primitive
    // covers is thus rejected before it is shaded, and every pixel ends as in the painter's order.
    void setDepthOrder(bool on) { depthOrder_ = on; }
    // With tight sprites on, a blended sprite quad is cut down to the box of its image that can
    // show (worked out when the image is first bound), which spares the pixels around it. Not
    // exact: texture coordinates shaded over the smaller triangles round apart from the whole
    // quad's, by a level or two of alpha here and there. Off in the core (exact pictures for tests);
    // the show's renderer (makeShowRenderer) turns it on.
    void setTightSprites(bool on) { tightSprites_ = on; }
    // Shows every primitive to `watcher` (none: nullptr) as it is placed; it must outlive the drawing.
    void setWatcher(PrimitiveWatcher* watcher) { watcher_ = watcher; }

    // Batches held at most before they are all drawn.
    static constexpr size_t MaxBatches = CoverageGrid::MaxBatch + 1;

private:
    DrawState currentState() const;
    // Hands the finished primitive to the batch it may join, or to a new one.
    void place();
    CellSpan reach() const;
    void prepare();
    // Gives the primitive its depth; true when it is opaque and so goes with the opaque batches.
    bool takeDepth();
    void placeOpaque();
    // Adds the primitive's triangles to the batch.
    void appendTo(TriangleBatch& batch) const;

    std::unique_ptr<RenderBackend> backend_;
    bool prepared_ = false;

    // The state asked for by the callers; the style holds smoothing, the line width and the
    // window's scale.
    bool blending_ = false;
    bool texturing_ = false;
    int32_t boundTexture_ = -1;
    StrokeStyle style_;
    bool keepOrder_ = true;
    PrimitiveWatcher* watcher_ = nullptr;
    bool depthOrder_ = false;
    bool tightSprites_ = false;
    // The box of the bound texture's image that can show.
    SpriteBox boundBox_;
    int depthBits_ = 0;
    // The number of the next primitive since the clear; 0 while no depth may be given (before the
    // first clear, with depth order off, or once the depth buffer's steps have run out).
    uint32_t depthNext_ = 0;
    // Whether an opaque batch has been drawn (and written depth) since the clear.
    bool depthWritten_ = false;
    // The current colour and texture coordinates, taken by every vertex.
    BatchVertex current_{0, 0, 0, 0, 0, 1, 1, 1, 1};
    // Each image's texture, and the box of it that can show, worked out when it is first bound.
    struct Texture {
        int32_t name;
        SpriteBox box;
    };
    std::map<const Image*, Texture> textures_;
    // The image bound last: sprites bind theirs for every quad.
    const Image* boundImage_ = nullptr;

    PrimitiveAssembler assembler_;
    bool lines_ = false;
    // A line primitive's own vertices and segments, before they become triangles.
    std::vector<BatchVertex> lineVertices_;
    std::vector<uint32_t> segments_;
    // The primitive's triangles and the state they are drawn with.
    TriangleBatch primitive_;

    // Batches in drawing order; the first open_ are in use, the rest keep their room for later frames.
    std::vector<TriangleBatch> batches_;
    size_t open_ = 0;
    // The opaque primitives' batches, one a state, drawn before the others; the first opaqueOpen_ in use.
    std::vector<TriangleBatch> opaque_;
    size_t opaqueOpen_ = 0;
    // Which batch last reaches each part of the picture.
    CoverageGrid covered_;
    uint64_t drawCalls_ = 0;
};
