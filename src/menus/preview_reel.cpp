/*
 * Derives the whole pose from the seconds since the chosen clip started, so no error builds up
 * between frames.
 */
#include "menus/preview_reel.hpp"

#include "platform/engine.hpp"

#include <glm/gtc/quaternion.hpp>

#include <cmath>

void PreviewReel::onFrame() {
    const dr::VideoPlayer* timing = nullptr;
    for (const auto& p : players)
        if (p && p->enabled && p->gameObject().activeInHierarchy() && p->isPlaying()) timing = p.get();
    if (camera) camera->enabled = timing != nullptr;
    if (timing) pose(engine().time.realtimeSinceStartup() - timing->startedAt());
}

void PreviewReel::pose(double seconds) {
    const float travelled = float(std::fmod(seconds * rollSpeed, double(stripLength)));
    if (ground) ground->transform.localPosition.x = -travelled;
    for (std::size_t k = 0; k < scenery.size(); ++k) {
        if (!scenery[k]) continue;
        // Adding four lengths keeps fmod's input positive, so with length 240 x runs from -40 up
        // to 200: object 0 after 100 units gives 860 mod 240 - 40 = 100.
        const float x = std::fmod(float(k) * 37.0f - travelled + stripLength * 4, stripLength) - 40;
        scenery[k]->transform.localPosition.x = x;
    }
    // Distance over radius is the angle of rolling without slipping.
    if (drum) drum->transform.localRotation = glm::angleAxis(-float(seconds) * rollSpeed / drumRadius, dr::Vec3{0, 0, 1});
}
