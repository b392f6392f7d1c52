#include "resources/Mesh.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "platform/Random.h"
#include "render/Renderer.h"
#include "render/Tessellator.h"
#include "time/Clock.h"

namespace {
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// std::from_chars for a float in its general format. The libc++ of the browser build has no
// floating-point from_chars; there the number is measured by the same grammar (an optional '-',
// digits with an optional fraction, an exponent only when digits follow it) and converted with
// strtof, which rounds the same way in the "C" locale the show runs in. Infinities and NaNs, which
// from_chars reads and the caller then refuses, are refused here at once.
std::from_chars_result floatFromChars(const char* first, const char* last, float& value) {
#if defined(__cpp_lib_to_chars)
    return std::from_chars(first, last, value, std::chars_format::general);
#else
    const char* p = first;
    if (p < last && *p == '-') ++p;
    const char* digits = p;
    while (p < last && isDigit(*p)) ++p;
    bool any = p > digits;
    if (p < last && *p == '.') {
        const char* fraction = ++p;
        while (p < last && isDigit(*p)) ++p;
        any = any || p > fraction;
    }
    if (!any) return {first, std::errc::invalid_argument};
    if (p < last && (*p == 'e' || *p == 'E')) {
        const char* e = p + 1;
        if (e < last && (*e == '+' || *e == '-')) ++e;
        if (e < last && isDigit(*e)) {
            p = e;
            while (p < last && isDigit(*p)) ++p;
        }
    }
    const std::string token(first, p);
    errno = 0;
    const float parsed = std::strtof(token.c_str(), nullptr);
    // strtof says ERANGE for subnormal results too, which from_chars gives as they are.
    if (errno == ERANGE && (parsed == 0.0f || !std::isfinite(parsed))) return {p, std::errc::result_out_of_range};
    value = parsed;
    return {p, std::errc()};
#endif
}
}  // namespace

MeshText::MeshText(const char* begin, const char* end) : pos_(begin), end_(end) {}

void MeshText::nextLine() {
    const void* feed = std::memchr(pos_, '\n', static_cast<size_t>(end_ - pos_));
    if (!feed) return;
    pos_ = static_cast<const char*>(feed) + 1;
}

MeshText::Scan& MeshText::Scan::space() {
    if (ok_)
        while (p_ < end_ && isSpace(*p_)) ++p_;
    return *this;
}

MeshText::Scan& MeshText::Scan::literal(const char* text) {
    if (!ok_) return *this;
    const size_t n = std::strlen(text);
    if (static_cast<size_t>(end_ - p_) < n || std::memcmp(p_, text, n) != 0) {
        ok_ = false;
        return *this;
    }
    p_ += n;
    return *this;
}

MeshText::Scan& MeshText::Scan::integer(int32_t& out) {
    space();
    if (!ok_) return *this;
    const char* p = p_;
    bool negative = false;
    if (p < end_ && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (p == end_ || !isDigit(*p)) {
        ok_ = false;
        return *this;
    }
    int64_t value = 0;
    for (; p < end_ && isDigit(*p); ++p)
        value = std::min<int64_t>(value * 10 + (*p - '0'), int64_t{std::numeric_limits<int32_t>::max()} + 1);
    if (negative) value = -value;
    out = static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<int32_t>::max()));
    p_ = p;
    return *this;
}

MeshText::Scan& MeshText::Scan::number(float& out) {
    space();
    if (!ok_) return *this;
    const char* p = p_;
    // from_chars takes no '+', scanf does.
    if (p < end_ && *p == '+' && p + 1 < end_ && *(p + 1) != '-') ++p;
    float value = 0.0f;
    const auto [next, error] = floatFromChars(p, end_, value);
    // Infinities, NaNs and numbers out of float range are refused: they would poison every vertex.
    if (error != std::errc() || !std::isfinite(value)) {
        ok_ = false;
        return *this;
    }
    out = value;
    p_ = next;
    return *this;
}

size_t MeshText::roomFor(int32_t count, size_t bytes) const {
    if (count <= 0) return 0;
    return std::min(static_cast<size_t>(count), roomLeft_ / bytes);
}

bool MeshText::takeRoom(size_t bytes) {
    if (roomLeft_ < bytes) return false;
    roomLeft_ -= bytes;
    return true;
}

void Mesh::parse(MeshText& text) {
    int32_t count = -1;
    MeshText::Scan(text).space().literal("vertices=").integer(count);
    text.nextLine();
    const size_t n = text.roomFor(count, VertexBytes);
    rest_.reserve(n);
    for (size_t i = 0; i < n && text.takeRoom(VertexBytes); ++i) {
        float x = 0.0f, y = 0.0f;
        MeshText::Scan(text).space().literal("x=").number(x).literal(",y=").number(y);
        addVertex(x, y);
        text.nextLine();
    }
    reset();
}

void Mesh::addVertex(float x, float y) { rest_.push_back({x, y}); }

void Mesh::reset() {
    nextJitterTime_ = 0;
    restore();
    jittering_ = false;
}

// Assignment reuses the current list's storage once it has the size: no allocation per frame.
void Mesh::restore() { current_ = rest_; }

bool Mesh::jitterDue() const { return jittering_ && Clock::instance().elapsedMs() > nextJitterTime_; }

void Mesh::jitter() {
    const int n = static_cast<int>(current_.size());
    if (n == 0) return;
    const int k = crt::rand() % n;
    for (int step = 0; step < k; ++step) {
        const int i = crt::rand() % n;
        const int dx = crt::rand() % 11 - 5;
        const int dy = crt::rand() % 11 - 5;
        current_[i].x += static_cast<float>(dx) * 0.1f;
        current_[i].y += static_cast<float>(dy) * 0.1f;
    }
    nextJitterTime_ = Clock::instance().elapsedMs() + crt::rand() % 10;
}

void Mesh::drawFilled(Renderer& renderer, Point2 position, float alpha) {
    if (jitterDue()) jitter();
    tessBeginPolygon(renderer, 1.0f, 1.0f, 1.0f, alpha);
    for (const Point2& p : current_) tessAddVertex(p.x + position.x, p.y + position.y);
    tessEndPolygon();
}

void Mesh::drawOutline(Renderer& renderer, Point2 position, float alpha) {
    const float width = renderer.lineWidth();
    renderer.setLineWidth(1.5f);
    renderer.colour(0.4f, 0.4f, 0.4f, alpha * 0.5f);
    renderer.begin(PrimitiveLineLoop);
    for (const Point2& p : current_) renderer.vertex(p.x + position.x, p.y + position.y, 0.0f);
    renderer.end();
    renderer.setLineWidth(width);
}
