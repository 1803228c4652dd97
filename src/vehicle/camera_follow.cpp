#include "vehicle/camera_follow.hpp"

#include "core/player_data.hpp"
#include "platform/interpolation.hpp"

#include <glm/common.hpp>

namespace {

// A placement: where the camera stands and the point it faces, from the roller's position.
struct Placement {
    dr::Vec3 position;
    dr::Vec3 facing;
    bool facesPoint;  // placement 2 looks along the road at fixed angles instead
};

const dr::Vec3 kAboveDrumAngles{3, 90, 0};  // pitched 3 degrees down, looking along +x

bool placementFor(int id, dr::Vec3 r, Placement& out) {
    switch (id) {
        case 0: out = {{r.x - 15, r.y + 6, 0}, {r.x + 1, r.y + 2, 0}, true}; return true;
        case 1: out = {{r.x - 9, r.y + 2, -12}, {r.x + 7, r.y, 0}, true}; return true;
        case 2: out = {{r.x + 1.3f, r.y + 3.2f, r.z}, {0, 0, 0}, false}; return true;
        default: return false;
    }
}

}  // namespace

void CameraFollow::onStart() {
    playerData = engine().findComponent<PlayerData>("PlayerData");
    CameraLocation();
}

void CameraFollow::CameraLocation() {
    if (playerData) CameraLocationID = playerData->cameraLocationID;
    Placement p;
    if (!mainRoller || !placementFor(CameraLocationID, mainRoller->transform.position(), p)) return;
    transform().setPosition(p.position);
    if (p.facesPoint) transform().lookAt(p.facing);
    // A placement is a cut: the follow of the last physics step is not blended into it.
    engine().interpolation().cut(gameObject());
}

void CameraFollow::onPhysicsStep() {
    Placement p;
    if (!mainRoller || !placementFor(CameraLocationID, mainRoller->transform.position(), p)) return;
    const float t = glm::clamp(smoothSpeed * engine().time.deltaTime(), 0.0f, 1.0f);
    transform().setPosition(glm::mix(transform().position(), p.position, t));
    if (p.facesPoint)
        transform().lookAt(p.facing);
    else
        transform().setEulerAngles(kAboveDrumAngles);
}
