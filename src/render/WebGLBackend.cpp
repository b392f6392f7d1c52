#include "render/WebGLBackend.h"

#ifdef __EMSCRIPTEN__
#include <GLES2/gl2.h>
#include <emscripten/html5.h>
#else
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES
#endif
#include <GL/gl.h>
#include <GL/glext.h>
#endif

#include <algorithm>
#include <cstddef>
#include <string>

#include "platform/Exception.h"
#include "render/Viewport.h"
#include "base/Image.h"

namespace {

// Only the first lines differ between the dialects: GLSL ES wants a precision for fragments (high
// for the texture as well, whose default, low, filters texels apart from the desktop by a level or
// two), and desktop GLSL 1.20 knows no precision statement.
#ifdef __EMSCRIPTEN__
const char* const vertexPrelude = "#version 100\n";
const char* const fragmentPrelude =
    "#version 100\n"
    "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"
    "precision highp float;\n"
    "precision highp sampler2D;\n"
    "#else\n"
    "precision mediump float;\n"
    "#endif\n";
#else
const char* const vertexPrelude = "#version 120\n";
const char* const fragmentPrelude = "#version 120\n";
#endif

enum Attribute : GLuint { Position, Colour, TexCoord };

const char* const vertexBody = R"(
attribute vec3 position;
attribute vec4 colour;
attribute vec2 texCoord;
uniform mat4 projection;
varying vec4 vColour;
varying vec2 vTexCoord;
void main() {
    // Fixed-function GL clamps vertex colours before interpolating them; the core hands some
    // outside 0 to 1 (gradients pushed past white).
    vColour = clamp(colour, 0.0, 1.0);
    vTexCoord = texCoord;
    gl_Position = projection * vec4(position, 1.0);
}
)";
const char* const colourBody = R"(
varying vec4 vColour;
void main() {
    gl_FragColor = vColour;
}
)";
// The fixed-function texture environment's default (modulate).
const char* const texturedBody = R"(
uniform sampler2D image;
varying vec4 vColour;
varying vec2 vTexCoord;
void main() {
    gl_FragColor = vColour * texture2D(image, vTexCoord);
}
)";

// Blended, a texel at alpha 0 leaves its pixel as it was: such pixels are dropped before they are
// blended (fixed-function GL's alpha test, GREATER 0).
const char* const texturedCutBody = R"(
uniform sampler2D image;
varying vec4 vColour;
varying vec2 vTexCoord;
void main() {
    vec4 c = vColour * texture2D(image, vTexCoord);
    if (c.a <= 0.0) discard;
    gl_FragColor = c;
}
)";

// The driver's log of a shader or a program, read through the matching pair of calls.
template <auto getParameter, auto getLog>
std::string infoLog(GLuint name) {
    GLint length = 0;
    getParameter(name, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
    getLog(name, static_cast<GLsizei>(log.size()), nullptr, log.data());
    log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
    return log.empty() ? "(the driver gave no log)" : log;
}

GLuint compile(GLenum type, const char* prelude, const char* body, const char* what) {
    const GLuint shader = glCreateShader(type);
    const char* sources[2] = {prelude, body};
    glShaderSource(shader, 2, sources, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        const std::string log = infoLog<glGetShaderiv, glGetShaderInfoLog>(shader);
        glDeleteShader(shader);
        PRCORE_THROW(std::string("the ") + what + " shader does not compile: " + log);
    }
    return shader;
}

// The projection glOrtho(0, 640, 480, 0, -1, 1000) makes, in the same float arithmetic, column by
// column: the same clip coordinates as the desktop backend, so the same pixels are covered. For
// depth-ordered batches the desktop's glOrtho(0, 640, 480, 0, 0, -1), which carries z to the
// window's depth as it is; x and y are the same to the bit.
void setProjection(GLint location, bool depth) {
    const float left = 0, right = 640, bottom = 480, top = 0;
    const float nearZ = depth ? 0.0f : -1.0f, farZ = depth ? -1.0f : 1000.0f;
    const float m[16] = {2.0f / (right - left), 0, 0, 0,
                         0, 2.0f / (top - bottom), 0, 0,
                         0, 0, -2.0f / (farZ - nearZ), 0,
                         -(right + left) / (right - left), -(top + bottom) / (top - bottom),
                         -(farZ + nearZ) / (farZ - nearZ), 1};
    glUniformMatrix4fv(location, 1, GL_FALSE, m);
}

GLuint link(GLuint vertex, GLuint fragment, const char* what) {
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glBindAttribLocation(program, Position, "position");
    glBindAttribLocation(program, Colour, "colour");
    glBindAttribLocation(program, TexCoord, "texCoord");
    glLinkProgram(program);
    glDetachShader(program, vertex);
    glDetachShader(program, fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        const std::string log = infoLog<glGetProgramiv, glGetProgramInfoLog>(program);
        glDeleteProgram(program);
        PRCORE_THROW(std::string("the ") + what + " program does not link: " + log);
    }
    glUseProgram(program);
    setProjection(glGetUniformLocation(program, "projection"), false);
    const GLint image = glGetUniformLocation(program, "image");
    if (image >= 0) glUniform1i(image, 0);
    return program;
}

// A shader is only needed until the programs are linked, whether they link or not.
struct Shader {
    GLuint name;
    ~Shader() { glDeleteShader(name); }
};

void setEnabled(GLenum capability, bool on) {
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

bool powerOfTwo(int32_t n) { return n > 0 && (n & (n - 1)) == 0; }

}  // namespace

// Programs, buffers and textures are kept until exit, as the desktop backend keeps its textures:
// the renderer lives for the whole run and the context may already be gone when it is destroyed.
void WebGLBackend::prepare() {
    if (prepared_) return;
#ifdef __EMSCRIPTEN__
    // WebGL 1 draws 16-bit indices only without it; the core's batches are 32-bit.
    if (!emscripten_webgl_enable_extension(emscripten_webgl_get_current_context(), "OES_element_index_uint"))
        PRCORE_THROW("this browser's WebGL lacks OES_element_index_uint (32-bit indices), which drawing needs");
#endif
    const Shader vertex{compile(GL_VERTEX_SHADER, vertexPrelude, vertexBody, "vertex")};
    {
        const Shader fragment{compile(GL_FRAGMENT_SHADER, fragmentPrelude, colourBody, "colour fragment")};
        colour_ = link(vertex.name, fragment.name, "colour");
    }
    {
        const Shader fragment{compile(GL_FRAGMENT_SHADER, fragmentPrelude, texturedBody, "textured fragment")};
        textured_ = link(vertex.name, fragment.name, "textured");
    }
    {
        const Shader fragment{compile(GL_FRAGMENT_SHADER, fragmentPrelude, texturedCutBody, "blended texture fragment")};
        texturedCut_ = link(vertex.name, fragment.name, "blended texture");
    }
    const unsigned programs[3] = {colour_, textured_, texturedCut_};
    for (size_t i = 0; i < 3; ++i) projection_[i] = glGetUniformLocation(programs[i], "projection");
    glGenBuffers(1, &vertexBuffer_);
    glGenBuffers(1, &indexBuffer_);
    glActiveTexture(GL_TEXTURE0);
    prepared_ = true;
}

void WebGLBackend::pixelScale(float& across, float& down) {
    prepare();
    int width = 0, height = 0;
#ifdef __EMSCRIPTEN__
    emscripten_webgl_get_drawing_buffer_size(emscripten_webgl_get_current_context(), &width, &height);
#endif
    // The display places the picture again whenever the buffer changes size, before the next frame.
    if (width != bufferWidth_ || height != bufferHeight_ || width == 0) {
        bufferWidth_ = width;
        bufferHeight_ = height;
        viewportPixelScale(across_, down_);
    }
    across = across_;
    down = down_;
}

void WebGLBackend::clear(float r, float g, float b) {
    // The depth buffer is cleared only while writing depth is allowed (whoever last disallowed it).
    glDepthMask(GL_TRUE);
    depthWrites_ = true;
    clearPicture(r, g, b);
}

int WebGLBackend::depthBits() {
    if (depthBits_ < 0) {
        GLint bits = 0;
        glGetIntegerv(GL_DEPTH_BITS, &bits);
        depthBits_ = bits;
    }
    return depthBits_;
}

int32_t WebGLBackend::createTexture(const Image& image) {
    prepare();
    // WebGL takes no BGRA: the bytes are put in RGBA order once, here.
    const size_t bytes = static_cast<size_t>(std::max(image.width(), 0)) * static_cast<size_t>(std::max(image.height(), 0)) * 4;
    upload_.resize(bytes);
    const auto* bgra = reinterpret_cast<const uint8_t*>(image.pixels());
    for (size_t i = 0; i < bytes; i += 4) {
        upload_[i] = bgra[i + 2];
        upload_[i + 1] = bgra[i + 1];
        upload_[i + 2] = bgra[i];
        upload_[i + 3] = bgra[i + 3];
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    bound_ = static_cast<int32_t>(name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width(), image.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 upload_.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Repeat, as on the desktop, where WebGL allows it. WebGL samples a repeating texture whose
    // sides are not powers of two as black, so such an image is clamped to its edges instead (the
    // show's sprites are 16 and 32 pixels square).
    if (!powerOfTwo(image.width()) || !powerOfTwo(image.height())) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    return static_cast<int32_t>(name);
}

void WebGLBackend::draw(const TriangleBatch& batch) {
    prepare();
    apply(batch.state);
    const size_t vertexBytes = batch.vertices.size() * sizeof(BatchVertex);
    const size_t indexBytes = batch.indices.size() * sizeof(uint32_t);
    // Grown by half again at least, so a frame that keeps growing a little reallocates rarely.
    if (vertexBytes > vertexCapacity_) {
        vertexCapacity_ = std::max(vertexBytes, vertexCapacity_ + vertexCapacity_ / 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCapacity_), nullptr, GL_DYNAMIC_DRAW);
    }
    if (indexBytes > indexCapacity_) {
        indexCapacity_ = std::max(indexBytes, indexCapacity_ + indexCapacity_ / 2);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexCapacity_), nullptr, GL_DYNAMIC_DRAW);
    }
    if (batch.indices.empty()) return;
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertexBytes), batch.vertices.data());
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(indexBytes), batch.indices.data());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.indices.size()), GL_UNSIGNED_INT, nullptr);
}

void WebGLBackend::apply(const DrawState& state) {
    if (!known_) {
        // Whatever GL holds now is replaced by this backend's own starting state. The buffers stay
        // bound from here on, so the attribute offsets are set once.
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
        const GLsizei stride = sizeof(BatchVertex);
        glVertexAttribPointer(Position, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(BatchVertex, x)));
        glVertexAttribPointer(Colour, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(BatchVertex, r)));
        glVertexAttribPointer(TexCoord, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(BatchVertex, s)));
        glEnableVertexAttribArray(Position);
        glEnableVertexAttribArray(Colour);
        glEnableVertexAttribArray(TexCoord);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        depthWrites_ = true;
        glUseProgram(used_ = colour_);
        gl_ = DrawState{};
        known_ = true;
    }
    if (state.blending != gl_.blending) setEnabled(GL_BLEND, gl_.blending = state.blending);
    if (state.depth != gl_.depth) setEnabled(GL_DEPTH_TEST, state.depth != DepthUse::Off);
    const bool writes = state.depth != DepthUse::Test;
    if (writes != depthWrites_) glDepthMask((depthWrites_ = writes) ? GL_TRUE : GL_FALSE);
    gl_.depth = state.depth;
    const bool texturing = state.texture >= 0;
    const GLuint program = !texturing ? colour_ : state.blending ? texturedCut_ : textured_;
    if (program != used_) glUseProgram(used_ = program);
    const size_t which = !texturing ? 0 : state.blending ? 2 : 1;
    const bool depth = state.depth != DepthUse::Off;
    if (depthProjection_[which] != depth) {
        depthProjection_[which] = depth;
        setProjection(projection_[which], depth);
    }
    gl_.texture = state.texture;
    if (texturing && state.texture != bound_) {
        bound_ = state.texture;
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(state.texture));
    }
}
