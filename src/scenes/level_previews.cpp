/*
 * Gives a video player a live picture in place of a film: a small stage with ground, scenery, a
 * drum and a camera that draws into a texture. showLevelPreview looks for the stage by the
 * player's clip name, builds it if there is none, then adds the player to its list and hands it
 * the camera's texture. Players with the same clip therefore share one stage and one picture. The
 * meshes are put on kPreviewLayer, which the stage's camera draws alone. The clip has to be set on
 * the player before the call.
 */
#include "scenes/level_previews.hpp"

#include "art/art_library.hpp"
#include "art/preview_ground.hpp"
#include "menus/preview_reel.hpp"

#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <string>

namespace looks {

namespace {

struct LevelLook {
    dr::Vec4 grass, road, line;
    dr::Color skyTop, skyHorizon, fog;
    // Exactly three names, since buildReel picks one with k % 3.
    const char* scenery[3];
    const char* tyre;
};

const LevelLook kForest{{0.27f, 0.46f, 0.2f, 1}, {0.42f, 0.4f, 0.37f, 1}, {0.7f, 0.68f, 0.6f, 1},
                        {0.3f, 0.5f, 0.85f, 1}, {0.75f, 0.85f, 0.95f, 1}, {0.72f, 0.82f, 0.9f, 1},
                        {"tree0", "tree1", "tree2"}, "wood01"};
const LevelLook kDesert{{0.86f, 0.7f, 0.46f, 1}, {0.58f, 0.48f, 0.38f, 1}, {0.8f, 0.72f, 0.6f, 1},
                        {0.36f, 0.55f, 0.82f, 1}, {0.95f, 0.86f, 0.7f, 1}, {0.93f, 0.84f, 0.68f, 1},
                        {"cactus0", "cactus1", "desertRock0"}, "rock01"};

dr::GameObject& part(dr::Engine& e, const std::string& name, dr::GameObject& parent, const std::string& mesh) {
    dr::GameObject& o = e.createObject(name);
    o.transform.setParent(&parent.transform, false);
    auto& r = o.addComponent<dr::MeshRenderer>();
    r.mesh = dr::art::mesh(mesh);
    // The reel's camera draws this layer and no other, so a mesh left off it would be missing from
    // the preview.
    r.layer = kPreviewLayer;
    return o;
}

PreviewReel& buildReel(dr::Engine& e, const std::string& clip, int index) {
    // Any clip name other than "desertPreview" gets the forest look.
    const LevelLook& look = clip == "desertPreview" ? kDesert : kForest;
    // Far below the menu and apart from each other, so no camera sees another's stage.
    dr::GameObject& root = e.createObject("PreviewReel " + clip);
    // Index 0 stands at Z 0 and index 1 at Z 2000. The cameras see no farther than 400 units, so a
    // neighbouring stage stays out of the picture.
    root.transform.localPosition = {0, -10000, float(index) * 2000};
    auto& reel = root.addComponent<PreviewReel>();
    reel.stripLength = dr::art::kPreviewStripLength;

    dr::GameObject& ground = e.createObject("PreviewGround");
    ground.transform.setParent(&root.transform, false);
    auto& g = ground.addComponent<dr::MeshRenderer>();
    g.mesh = dr::art::previewGround(look.grass, look.road, look.line);
    g.layer = kPreviewLayer;
    reel.ground = &ground;

    // Scenery on both sides, streaming past.
    for (int k = 0; k < 24; ++k) {
        dr::GameObject& s = part(e, "PreviewScenery", root, look.scenery[k % 3]);
        // Odd k goes to one side and even k to the other, 11 to 28.6 units from the middle, which
        // keeps the road clear. For k = 1, 7 % 9 = 7 gives 11 + 7 * 2.2 = 26.4; for k = 2, 14 % 9
        // = 5 gives -22.
        const float side = (k % 2 ? 1.0f : -1.0f) * (11.0f + float((k * 7) % 9) * 2.2f);
        s.transform.localPosition = {0, 0, side};
        // The angle is in radians, so each piece is turned about 74 degrees further than the last
        // and repeated meshes don't look alike.
        s.transform.localRotation = glm::angleAxis(float(k) * 1.3f, dr::Vec3{0, 1, 0});
        // Scales run from 0.9 to 1.62: k = 3 gives 15 % 7 = 1 and so 1.02.
        s.transform.localScale = dr::Vec3{0.9f + float((k * 5) % 7) * 0.12f};
        reel.scenery.push_back(&s);
    }

    // The drum rolls about its own axis; the blades turn with it. The booster stays.
    dr::GameObject& drum = e.createObject("PreviewDrum");
    drum.transform.setParent(&root.transform, false);
    drum.transform.localPosition = {0, 1.6f, 0};
    reel.drum = &drum;
    dr::GameObject& tyre = part(e, "PreviewTyre", drum, "outerTyreMesh01");
    auto& tyreLook = *tyre.getComponent<dr::MeshRenderer>()->material;
    tyreLook.enableKeyword("_TEXTRUEALBEDO");
    tyreLook.setTexture("_BaseMap", dr::art::texture(look.tyre));
    part(e, "PreviewAnchors", drum, "anchorsMesh01");
    part(e, "PreviewEdges", drum, "rotatingEdgesMesh01");
    part(e, "PreviewBooster", root, "booster").transform.localPosition = {-3, 1.85f, 0};

    dr::GameObject& cam = e.createObject("PreviewCamera");
    cam.transform.setParent(&root.transform, false);
    const dr::Vec3 eye{-15, 6.5f, 0}, target{1, 2, 0};
    cam.transform.localPosition = eye;
    cam.transform.localRotation = dr::lookRotation(target - eye);
    auto& c = cam.addComponent<dr::Camera>();
    c.targetTexture = std::make_shared<dr::RenderTexture>();
    // Layer 1 becomes the mask 2, a single bit.
    c.cullingMask = 1u << kPreviewLayer;
    c.fieldOfView = 55;
    c.nearClip = 0.3f;
    c.farClip = 400;
    c.enabled = false;  // until a player plays
    auto& sky = cam.addComponent<dr::Environment>();
    sky.skyTop = look.skyTop;
    sky.skyHorizon = look.skyHorizon;
    sky.fogColor = look.fog;
    sky.ambient = {0.42f, 0.44f, 0.5f, 1};
    sky.fogStart = 60;
    sky.fogEnd = 220;
    // The reel's own sun, high behind the camera's left shoulder.
    dr::GameObject& sunObject = e.createObject("PreviewSun");
    sunObject.transform.setParent(&cam.transform, false);
    const dr::Vec3 towardsSun = glm::normalize(dr::Vec3{-0.3f, 0.8f, -0.4f});
    // The sun hangs under the camera, so the camera's rotation is undone first; what remains is
    // the wanted direction in the stage's own space, pointing from the sun into the scene.
    sunObject.transform.localRotation = glm::inverse(cam.transform.localRotation) * dr::lookRotation(-towardsSun);
    auto& sun = sunObject.addComponent<dr::Light>();
    sun.type = dr::LightType::Directional;
    sun.color = {1.0f, 0.96f, 0.88f, 1};
    reel.camera = &c;
    e.finish(root);  // made during play (not by a scene build): its components start now
    return reel;
}

}  // namespace

void showLevelPreview(dr::Engine& e, dr::VideoPlayer& player) {
    PreviewReel* reel = nullptr;
    int reels = 0;
    // The loop runs on after a match because it also counts the reels, and that count becomes the
    // position index of a new one.
    for (PreviewReel* r : e.allComponents<PreviewReel>()) {
        ++reels;
        if (r->gameObject().name == "PreviewReel " + player.clip) reel = r;
    }
    if (!reel) reel = &buildReel(e, player.clip, reels);
    // Nothing checks for duplicates, so a second call for the same player would list it twice.
    reel->players.push_back(&player);
    player.targetTexture = reel->camera->targetTexture;
}

}  // namespace looks
