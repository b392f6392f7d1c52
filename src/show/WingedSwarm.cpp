/*
 * Turns a flat outline into a wing in space, projects it to the screen, and sends groups of agents
 * with two such wings along walker paths. Once started, a swarm steps its members on each update,
 * and the body hook passes the walker's beat angles and heading to the wings as roll and yaw.
 * Start and redirect times are compared with the shared clock's frame time.
 */
#include "show/WingedSwarm.h"

#include <cmath>

#include "render/DrawHelpers.h"
#include "time/Clock.h"

WingShape::WingShape()
    : outline_{{-27.0f, 0.0f, 0.0f},   {-82.0f, -11.0f, 0.0f}, {-68.0f, -169.0f, 0.0f}, {-20.0f, -189.0f, 0.0f},
               {62.0f, -189.0f, 0.0f}, {106.0f, -165.0f, 0.0f}, {114.0f, -112.0f, 0.0f}, {26.0f, 0.0f, 0.0f}} {
    // Sized once so that every later draw reuses the storage.
    turned_.reserve(outline_.size());
    projected_.reserve(outline_.size());
}

void WingShape::draw(Renderer& renderer, float roll, float yaw) {
    const float psi = yaw + 0.5f;
    const float theta = 0.5f;
    const float phi = roll;
    const float cps = std::cos(psi), sps = std::sin(psi);
    const float cth = std::cos(theta), sth = std::sin(theta);
    const float cph = std::cos(phi), sph = std::sin(phi);
    // Rz(psi) * Ry(theta) * Rx(phi)
    const float m00 = cps * cth, m01 = cps * sth * sph - sps * cph, m02 = cps * sth * cph + sps * sph;
    const float m10 = sps * cth, m11 = sps * sth * sph + cps * cph, m12 = sps * sth * cph - cps * sph;
    const float m20 = -sth, m21 = cth * sph, m22 = cth * cph;
    // The wing rolled downwards moves a little aside, so a pair meets with a gap.
    const float shift = roll < 0.0f ? 10.0f : 0.0f;

    turned_.clear();
    for (const Point3& p : outline_) {
        turned_.push_back(Point3{m00 * p.x + m01 * p.y + m02 * p.z + shift, m10 * p.x + m11 * p.y + m12 * p.z,
                                 m20 * p.x + m21 * p.y + m22 * p.z});
    }

    projected_.clear();
    // The eye distance is 1 / 0.0003, about 3333, and no outline point lies 200 or more from the
    // model origin, so d stays positive at any angle. At z = 0 the scale is 150 / 3333 = 0.045.
    const float eye = 1.0f / nearness_;
    for (const Point3& p : turned_) {
        const float d = eye + p.z;
        projected_.push_back(Point2{p.x * 150.0f / d + centre_.x, p.y * 150.0f / d + centre_.y});
    }

    fillConvex(renderer, projected_, Colour{1.0f, 1.0f, 1.0f, 0.5f});
    const float saved = renderer.lineWidth();
    renderer.setLineWidth(2.0f);
    strokeOutline(renderer, projected_, Colour{0.0f, 0.0f, 0.0f, 1.0f});
    renderer.setLineWidth(saved);
}

WingedAgent::WingedAgent() = default;

void WingedAgent::drawBody(Renderer* renderer, float beatA, float beatB, float heading) {
    if (renderer == nullptr) return;
    first_.setCentre(position());
    second_.setCentre(position());
    first_.draw(*renderer, beatB, heading);
    second_.draw(*renderer, beatA, heading);
}

WingedSwarm::WingedSwarm(int count, Point2 from, Point2 to, int32_t startTime) : startTime_(startTime) {
    members_.reserve(count > 0 ? static_cast<size_t>(count) : 0);
    for (int i = 0; i < count; ++i) {
        auto agent = std::make_unique<WingedAgent>();
        const float offset = randomInRange(10.0f, 20.0f, 1);
        agent->setPosition(Point2{from.x + offset, from.y});
        // The position has to be set first, because setTarget() builds the path from where the
        // agent stands.
        agent->setTarget(to);
        // One random value drives both settings, so faster members also beat faster: f = 0.1 gives
        // beat 0.65 and speed 1.6, f = -0.1 gives 0.45 and 1.4.
        const float f = randomInRange(-0.1f, 0.1f, 1);
        agent->setBeat(f + 0.55f);
        agent->setSpeed(f + 1.5f);
        members_.push_back(std::move(agent));
    }
    redirectTime_ = -1;
}

// There is one slot for the request, so a second call before the first has fired replaces it.
void WingedSwarm::redirect(Point2 target, int32_t time) {
    redirectTarget_ = target;
    redirectTime_ = time;
}

void WingedSwarm::update(Renderer* renderer) {
    const int32_t now = Clock::instance().elapsedMs();
    if (now < startTime_) return;
    for (auto& member : members_) member->step(renderer);
    // Checked after the step, so members first walk the new path at the next update. A time before
    // startTime_ waits for the start because of the early return above.
    if (redirectTime_ != -1 && now >= redirectTime_) {
        for (auto& member : members_) member->setTarget(redirectTarget_);
        redirectTime_ = -1;
    }
}
