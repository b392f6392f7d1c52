// Primitives split into separate segments and triangles: which vertices, in which order, and what
// an incomplete or unknown primitive leaves behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/PrimitiveAssembler.h"
#include "render/Renderer.h"

namespace {

// Vertex i is marked by x = i; the segments and triangles are read back as the marks they index.
// A vertex already in the array shows that indices count from its start.
std::vector<int> assemble(int primitive, int count) {
    std::vector<BatchVertex> vertices{BatchVertex{-1, 0, 0, 0, 0, 1, 1, 1, 1}};
    std::vector<uint32_t> indices;
    PrimitiveAssembler assembler;
    assembler.begin(primitive, vertices, indices);
    for (int i = 0; i < count; ++i) assembler.add(BatchVertex{static_cast<float>(i), 0, 0, 0, 0, 1, 1, 1, 1});
    assembler.end();
    std::vector<int> marks;
    for (const uint32_t index : indices) marks.push_back(static_cast<int>(vertices.at(index).x));
    return marks;
}

TEST(PrimitiveAssembler, EachShapeInTheVertexOrderOpenGLRasterisesItIn) {
    struct Case {
        const char* name;
        int primitive;
        int count;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"lines", PrimitiveLines, 4, {0, 1, 2, 3}},
        {"lines, odd vertex dropped", PrimitiveLines, 5, {0, 1, 2, 3}},
        {"line loop closes from last to first", PrimitiveLineLoop, 4, {0, 1, 1, 2, 2, 3, 3, 0}},
        {"line loop of two draws its side twice", PrimitiveLineLoop, 2, {0, 1, 1, 0}},
        {"line loop of one draws nothing", PrimitiveLineLoop, 1, {}},
        {"polygon: fan around the first, first vertex last", PrimitivePolygon, 5, {1, 2, 0, 2, 3, 0, 3, 4, 0}},
        {"polygon code 16, as the ants use", 16, 4, {1, 2, 0, 2, 3, 0}},
        {"polygon of two draws nothing", PrimitivePolygon, 2, {}},
        {"quads split along the 0-2 diagonal", PrimitiveQuads, 8, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}},
        {"quads, incomplete last quad dropped", PrimitiveQuads, 6, {0, 1, 2, 0, 2, 3}},
        {"triangles", PrimitiveTriangles, 7, {0, 1, 2, 3, 4, 5}},
        {"fan", PrimitiveTriangleFan, 5, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        {"strip alternates its winding", PrimitiveTriangleStrip, 5, {0, 1, 2, 2, 1, 3, 2, 3, 4}},
        {"unknown code", 3, 4, {}},
        {"no primitive", 0, 4, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(assemble(c.primitive, c.count), c.expected) << c.name;
}

TEST(PrimitiveAssembler, KindsOfOutputAndVerticesOutsideAPrimitive) {
    EXPECT_EQ(PrimitiveAssembler::outputOf(PrimitiveLines), PrimitiveAssembler::Output::Lines);
    EXPECT_EQ(PrimitiveAssembler::outputOf(PrimitiveLineLoop), PrimitiveAssembler::Output::Lines);
    for (int code : {4, 8, 16, 64, 128, 256, 512})
        EXPECT_EQ(PrimitiveAssembler::outputOf(code), PrimitiveAssembler::Output::Triangles) << code;
    for (int code : {0, 1, 3, 5, 6, 7, 1024})
        EXPECT_EQ(PrimitiveAssembler::outputOf(code), PrimitiveAssembler::Output::Nothing) << code;

    // Everything a vertex carries arrives; vertices after end() go nowhere; a new primitive after
    // an unfinished one starts afresh.
    std::vector<BatchVertex> out;
    std::vector<uint32_t> indices;
    PrimitiveAssembler assembler;
    const BatchVertex v{1, 2, 3, 0.25f, 0.75f, 0.1f, 0.2f, 0.3f, 0.4f};
    assembler.begin(PrimitiveLines, out, indices);
    EXPECT_TRUE(assembler.isOpen());
    assembler.add(v);
    assembler.add(v);
    assembler.end();
    EXPECT_FALSE(assembler.isOpen());
    assembler.add(v);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].z, 3.0f);
    EXPECT_EQ(out[1].t, 0.75f);
    EXPECT_EQ(out[1].a, 0.4f);

    ASSERT_EQ(indices.size(), 2u);
    assembler.begin(PrimitiveTriangles, out, indices);
    assembler.add(v);
    assembler.add(v);
    assembler.begin(PrimitiveTriangles, out, indices);
    assembler.add(v);
    assembler.add(v);
    assembler.end();
    EXPECT_EQ(indices.size(), 2u) << "two vertices of each unfinished triangle make no triangle";
}

}  // namespace
