// The promotional scene "Promo": a forest run without the tutorial's freeze, a first ground
// tile for the chain to follow, the zombie group to film, the title overlays and three
// camera rigs, of which the setting "promoCamera" picks the one that films. The game's
// components behave differently in a scene of this name.
#include "scenes/build_list.hpp"

#include "promo/images_capture_camera.hpp"
#include "promo/promo_camera.hpp"
#include "promo/promo_camera1.hpp"
#include "scenes/menu_ui.hpp"
#include "scenes/persistent_objects.hpp"
#include "scenes/run_scene.hpp"
#include "vehicle/camera_follow.hpp"

using namespace menu_ui;

namespace {

// Names the camera rig that films: "PromoCamera", "PromoCamera1" or "ImagesCaptureCamera".
constexpr const char* kPromoRigSetting = "promoCamera";

struct Overlays {
    dr::GameObject *canvas = nullptr, *canvas1 = nullptr, *canvas2 = nullptr, *canvas3 = nullptr;
};

// A title card on its own layer, hidden until a shot key shows it.
dr::GameObject& titleOverlay(dr::Engine& e, const std::string& name, const std::string& title,
                             const std::string& subtitle, dr::Vec2 anchor, dr::Vec2 at) {
    dr::GameObject& layer = canvas(e, name, 40).gameObject();
    label(e, name + "Title", layer, {anchor, at, {1400, 160}, anchor}, title, 130, kBlood).bold = true;
    label(e, name + "Subtitle", layer, {anchor, at + dr::Vec2{0, anchor.y > 0.5f ? -150.0f : 150.0f}, {1400, 80}, anchor},
          subtitle, 56, kWhite);
    layer.setActive(false);
    return layer;
}

Overlays buildOverlays(dr::Engine& e) {
    Overlays o;
    o.canvas = &titleOverlay(e, "canvas", "DRUMROLL", "the zombie roller", kTop, {0, -120});
    o.canvas1 = &titleOverlay(e, "canvas1", "CRUSH THE UNDEAD", "blades, boost and a gun", kBottom, {0, 260});
    o.canvas2 = &titleOverlay(e, "canvas2", "UPGRADE YOUR MACHINE", "fifteen levels on four lines", kBottom, {0, 260});
    o.canvas3 = &titleOverlay(e, "canvas3", "PLAY NOW", "free on your phone", kCentre, {0, 60});
    return o;
}

template <class Rig>
Rig& cameraRig(dr::Engine& e, const std::string& name, dr::GameObject* roller, dr::Vec3 offset) {
    dr::GameObject& o = e.createObject(name);
    auto& camera = o.addComponent<dr::Camera>();
    camera.fieldOfView = 55;
    auto& rig = o.addComponent<Rig>();
    rig.mainRoller = roller;
    rig.desiredOffestX = offset.x;
    rig.desiredOffestY = offset.y;
    rig.desiredOffestZ = offset.z;
    dr::Vec3 start = roller ? roller->transform.position() : dr::Vec3{0};
    o.transform.localPosition = start + offset;
    if (roller) o.transform.lookAt(start);
    return rig;
}

}  // namespace

void buildPromoScene(dr::Engine& e) {
    RunContext ctx{e, RunLevel::Forest};
    buildPersistentObjects(e);
    buildRunWorld(ctx);
    buildRunVehicle(ctx);
    buildRunHud(ctx);

    // The roller makes no first tile here: the chain grows from this one.
    if (!ctx.groundTemplates.empty()) {
        dr::GameObject& tile = e.instantiate(ctx.groundTemplates.front());
        tile.tag = "Ground";
    }

    dr::GameObject* roller = ctx.mainRollerObject;
    const dr::Vec3 start = roller ? roller->transform.position() : dr::Vec3{0};
    dr::GameObject& enemies = e.createObject("enemies");
    enemies.transform.localPosition = start + dr::Vec3{140, 0, 0};

    // The run camera stays but no longer draws.
    if (ctx.cameraFollow && ctx.cameraFollow->gameObject().tag == "MainCamera")
        ctx.cameraFollow->gameObject().tag = "Untagged";

    Overlays overlays = buildOverlays(e);
    auto& promo = cameraRig<PromoCamera>(e, "PromoCamera", roller, {-14, 5, 4});
    promo.canvas = overlays.canvas;
    promo.canvas1 = overlays.canvas1;
    promo.canvas2 = overlays.canvas2;
    promo.canvas3 = overlays.canvas3;
    auto& promo1 = cameraRig<PromoCamera1>(e, "PromoCamera1", roller, {-10, 4, 8});
    promo1.enemies = &enemies;
    promo1.canvas = overlays.canvas;
    promo1.canvas1 = overlays.canvas1;
    promo1.canvas2 = overlays.canvas2;
    promo1.canvas3 = overlays.canvas3;
    auto& stills = cameraRig<ImagesCaptureCamera>(e, "ImagesCaptureCamera", roller, {12, 3, -9});

    // One rig films at a time: the one the setting names (PromoCamera unless told otherwise)
    // is active and draws; the others wait switched off.
    const std::string chosen = e.setting(kPromoRigSetting, "PromoCamera");
    bool any = false;
    for (dr::GameObject* rig : {&promo.gameObject(), &promo1.gameObject(), &stills.gameObject()}) {
        bool use = rig->name == chosen;
        any = any || use;
        rig->tag = use ? "MainCamera" : "Untagged";
        rig->setActive(use);
    }
    if (!any) {
        promo.gameObject().tag = "MainCamera";
        promo.gameObject().setActive(true);
    }
}
