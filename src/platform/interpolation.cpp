#include "platform/interpolation.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace dr {

namespace {
// How far a chain of followers is followed (a loop of them draws unshifted).
constexpr int kMaxFollowDepth = 4;
// Steps between sweeps of the records of objects that are gone or stand still.
constexpr std::uint64_t kSweepSteps = 256;
}  // namespace

void Interpolation::setTracking(bool enable) {
    if (on == enable) return;
    on = enable;
    before.clear();
    blends.clear();
    cutsThisStep.clear();
    stepping = false;
}

void Interpolation::cut(const GameObject& o) {
    blends.erase(o.serial());
    if (stepping) cutsThisStep.insert(o.serial());
}

void Interpolation::drawWith(const GameObject& follower, const GameObject& leader) {
    followers[follower.serial()] = Follow{const_cast<GameObject*>(&follower), const_cast<GameObject*>(&leader)};
}

void Interpolation::beforeStep(const std::vector<std::unique_ptr<GameObject>>& objects) {
    before.clear();
    if (!on) return;
    stepping = true;
    before.reserve(objects.size());
    for (const auto& o : objects)
        if (!o->transform.parent() && o->life()->alive)
            before.push_back({o.get(), o->transform.localPosition, o->transform.localRotation});
}

void Interpolation::afterStep() {
    if (!stepping) return;
    stepping = false;
    ++stepNumber;
    // Objects are only freed at the end of a frame, so every snapshot's object still exists.
    for (const Snapshot& s : before) {
        const GameObject& o = *s.object;
        const Transform& t = o.transform;
        if (!o.life()->alive || t.parent()) continue;
        if (t.localPosition == s.position && t.localRotation == s.rotation) continue;
        if (cutsThisStep.count(o.serial())) continue;
        blends[o.serial()] = Blend{s.position, t.localPosition, s.rotation, t.localRotation, stepNumber};
    }
    before.clear();
    cutsThisStep.clear();
    if (stepNumber % kSweepSteps == 0) forgetGone();
}

void Interpolation::forgetGone() {
    for (auto it = blends.begin(); it != blends.end();)
        it = it->second.step != stepNumber ? blends.erase(it) : std::next(it);
    for (auto it = followers.begin(); it != followers.end();)
        it = (!it->second.follower || !it->second.leader) ? followers.erase(it) : std::next(it);
}

const Interpolation::Blend* Interpolation::blendOf(const GameObject& o) const {
    auto it = blends.find(o.serial());
    // Only the last step's move is blended; an object that stood still in it is drawn as is.
    return it != blends.end() && it->second.step == stepNumber ? &it->second : nullptr;
}

Vec3 Interpolation::shiftOf(const GameObject& o, float alpha, int depth) const {
    if (const Blend* b = blendOf(o)) return glm::mix(b->fromPosition, b->toPosition, alpha) - b->toPosition;
    if (depth >= kMaxFollowDepth) return Vec3{0};
    auto it = followers.find(o.serial());
    if (it == followers.end() || !it->second.follower || !it->second.leader) return Vec3{0};
    const GameObject& leader = *it->second.leader;
    if (!leader.transform.parent()) return shiftOf(leader, alpha, depth + 1);
    // A leader with a parent moves with that parent's drawing.
    const Transform* root = &leader.transform;
    while (root->parent()) root = root->parent();
    return shiftOf(root->gameObject(), alpha, depth + 1);
}

Mat4 Interpolation::drawnMatrix(const Transform& t, float alpha) const {
    const Mat4 scale = glm::scale(Mat4(1.0f), t.localScale);
    if (t.parent())
        return drawnMatrix(*t.parent(), alpha) * glm::translate(Mat4(1.0f), t.localPosition) *
               glm::mat4_cast(t.localRotation) * scale;
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    Vec3 position = t.localPosition;
    Quat rotation = t.localRotation;
    if (const Blend* b = blendOf(t.gameObject())) {
        // The step's move is blended; whatever code did since the step is kept on top.
        position += glm::mix(b->fromPosition, b->toPosition, alpha) - b->toPosition;
        rotation = glm::normalize(rotation * glm::inverse(b->toRotation) * glm::slerp(b->fromRotation, b->toRotation, alpha));
    } else {
        position += shiftOf(t.gameObject(), alpha, 0);
    }
    return glm::translate(Mat4(1.0f), position) * glm::mat4_cast(rotation) * scale;
}

}  // namespace dr
