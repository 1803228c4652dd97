// The run's vehicle: the roller with its looks, effects and sounds, "Player" with the
// death explosion, the booster and its holder, the gun with its detection volume and
// bullets, the blades,
// the run camera, the swipe detector and the shared sound list.
#include "scenes/run_scene.hpp"
#include "scenes/particle_looks.hpp"

#include "art/art_library.hpp"
#include "scenes/vehicle_art.hpp"
#include "platform/media.hpp"
#include "platform/physics.hpp"
#include "platform/render.hpp"
#include "vehicle/booster.hpp"
#include "vehicle/bullet.hpp"
#include "vehicle/camera_follow.hpp"
#include "vehicle/main_roller.hpp"
#include "vehicle/main_weapon.hpp"
#include "vehicle/player.hpp"
#include "vehicle/rotating_edges.hpp"
#include "vehicle/swipe_control.hpp"
#include "world/skull_chair_screen_booster_holder.hpp"
#include "world/under_roller_effect.hpp"

#include <memory>
#include <string>

namespace {

// ---- editor values ----

// The drum's size matches its art: radius 1.6, width 2.6 along its axis (z).
constexpr float kDrumRadius = 1.6f;
constexpr float kDrumWidth = 2.6f;
// Start on the middle lane a little above the first tile's road (height 0), 30 units into
// the tile so the booster and the camera behind the drum stand over ground too.
const dr::Vec3 kRollerStart{30, kDrumRadius + 0.05f, 0};
// The forward push is a continuous force of forwardForce x 0.02 = 360 per step at level 1,
// so the drum accelerates at 360 / mass and drag settles it near 360 / (mass x drag) = 45;
// rolling and spin losses take it to about 41 units per second on a flat road (32 to 36
// over the jump sections), and about 93 with the level-1 booster on. The drag stays low so
// that the drum still falls briskly after a jump.
constexpr float kRollerMass = 32;
constexpr float kRollerDrag = 0.25f;
// A little spin damping so the drum does not turn forever in the air after a jump.
constexpr float kRollerAngularDrag = 0.05f;
// Grip enough for the drum to roll instead of sliding.
constexpr float kRollerFriction = 0.8f;

// The blades spin on top of the drum's own roll (degrees per second of game time).
constexpr float kBladeSpin = 720;

// The gun's detection volume: a box ahead of the gun along its aim (+x when at rest),
// wide enough across z to reach every lane from any lane the gun rides on.
const dr::Vec3 kDetectionSize{26, 12, 50};
const dr::Vec3 kDetectionCentre{0, 2, 28};
// The muzzle: the end of the gun's barrel in the gun's own frame (the barrel points +z).
const dr::Vec3 kMuzzle{0, 0.4f, 1.35f};
// Bullets: a small capsule along their flight, drawn pointing along +x.
constexpr float kBulletRadius = 0.15f;
constexpr float kBulletLength = 0.6f;

// The flames leave the booster's two nozzles (they exhaust along -x from x = -1.05).
const dr::Vec3 kNozzle{-1.1f, -0.05f, 0};
// The damage smoke rises from the drum's centre: the booster rides 3 behind and 0.25 above it.
const dr::Vec3 kSmokeOnDrum{3, 0.6f, 0};
// The headlamp: 12 ahead of the drum and 5 above the road, from the booster 3 behind it.
const dr::Vec3 kHeadlamp{15, 5, 0};

// The camera until CameraFollow places it (and for good, for an unknown placement): the
// behind-the-drum view of the start position.
const dr::Vec3 kCameraStart{kRollerStart.x - 15, kRollerStart.y + 6, 0};
constexpr float kCameraFieldOfView = 60;
constexpr float kCameraFar = 1500;  // a little less than one tile ahead

// ---- helpers ----

dr::GameObject& child(dr::Engine& e, const std::string& name, dr::GameObject& parent, dr::Vec3 local = dr::Vec3{0},
                      dr::Quat rotation = dr::kIdentity) {
    dr::GameObject& o = e.createObject(name);
    o.transform.setParent(&parent.transform, false);
    o.transform.localPosition = local;
    o.transform.localRotation = rotation;
    return o;
}

dr::MeshRenderer& meshOn(dr::GameObject& o, const std::string& mesh) {
    auto& r = o.addComponent<dr::MeshRenderer>();
    r.mesh = dr::art::mesh(mesh);
    return r;
}

dr::ParticleSystem& effect(dr::GameObject& o, const std::string& kind, bool playOnStart, float size = 1) {
    auto& p = looks::useEffect(o.addComponent<dr::ParticleSystem>(), kind);
    p.loop = true;
    p.playOnStart = playOnStart;
    p.size = size;
    return p;
}

dr::AudioSource& sound(dr::GameObject& o, const std::string& clip) {
    auto& a = o.addComponent<dr::AudioSource>();
    a.clip = dr::art::sound(clip);
    a.loop = dr::art::isLoopingSound(clip);
    return a;
}

dr::TemplateRef explosionTemplate() {
    return std::make_shared<dr::Template>(dr::Template{
        "Explosion",
        [](dr::GameObject& o) {
            auto& p = looks::useEffect(o.addComponent<dr::ParticleSystem>(), "explosion");
            p.loop = false;
            p.duration = 2;
            p.size = 4;
            p.playOnStart = true;
            auto& a = o.addComponent<dr::AudioSource>();
            a.clip = dr::art::sound("explosion");
            a.playOnStart = true;
        },
        dr::Vec3{0}, dr::kIdentity, "Untagged"});
}

dr::TemplateRef bulletTemplate() {
    return std::make_shared<dr::Template>(dr::Template{
        "Bullet",
        [](dr::GameObject& o) {
            auto& rb = o.addComponent<dr::Rigidbody>();
            rb.isKinematic = true;  // flown by code; the body only carries the trigger
            rb.useGravity = false;
            auto& c = o.addComponent<dr::CapsuleCollider>();
            c.isTrigger = true;
            c.radius = kBulletRadius;
            c.height = kBulletLength;
            c.direction = 2;
            // A bullet hits zombies only; it flies through everything else unseen.
            c.meetsOnlyTag = "Enemy";
            meshOn(o, "bullet");
            o.addComponent<Bullet>();
        },
        // The bullet mesh points along +z: the template turns it along the road.
        dr::Vec3{0}, dr::eulerDegrees(0, 90, 0), "Bullet"});
}

MainRoller& buildRoller(RunContext& ctx) {
    dr::Engine& e = ctx.engine;
    dr::GameObject& o = e.createObject("MainRoller");
    o.tag = "Player";
    o.transform.localPosition = kRollerStart;

    auto& rb = o.addComponent<dr::Rigidbody>();
    rb.mass = kRollerMass;
    rb.drag = kRollerDrag;
    rb.angularDrag = kRollerAngularDrag;
    rb.friction = kRollerFriction;
    rb.continuousCollision = true;
    // The drum rolls about z only, so it never tips over on a jump; lanes are set by code,
    // so nothing may push it across the road either.
    rb.constraints.freezeRotationX = true;
    rb.constraints.freezeRotationY = true;
    rb.constraints.freezePositionZ = true;
    auto& drum = o.addComponent<dr::CylinderCollider>();
    drum.radius = kDrumRadius;
    drum.height = kDrumWidth;
    drum.direction = 2;

    auto& roller = o.addComponent<MainRoller>();
    // Audio sources in component order: 0 the drum's knock, 1 the boost sound.
    sound(o, "zombieHit").volume = 0.6f;
    sound(o, "booster");

    dr::GameObject& tyre = child(e, "OuterTyre", o);
    auto& tyreRenderer = meshOn(tyre, "outerTyreMesh01");
    tyreRenderer.castsBlobShadow = true;
    tyreRenderer.blobShadowRadius = kDrumRadius * 1.2f;
    dr::GameObject& anchors = child(e, "Anchors", o);
    auto& anchorRenderer = meshOn(anchors, "anchorsMesh01");

    roller.outerTyreMesh = &tyreRenderer;
    roller.anchorsMesh = &anchorRenderer;
    roller.outerTyreMaterial = &tyreRenderer;
    vehicle_art::giveDrumArt(roller);
    // The scene's own look, kept when the stored level has no table row.
    tyreRenderer.material->enableKeyword("_TEXTRUEALBEDO");
    tyreRenderer.material->setTexture("_BaseMap", roller.wood01);
    roller.blood01 = dr::art::texture("blood01");
    roller.blood02 = dr::art::texture("blood02");
    roller.blood03 = dr::art::texture("blood03");
    roller.blood04 = dr::art::texture("blood04");

    roller.groundTemplates = ctx.groundTemplates;
    roller.groundGeneratingReference = ctx.markerTemplate;
    roller.groundDestroyer = ctx.groundDestroyer;

    ctx.mainRollerObject = &o;
    ctx.mainRoller = &roller;
    return roller;
}

// The blades sit on the drum and turn with it; their own spin is about their up axis,
// which is turned onto the drum's axis (-z, the sense the drum rolls in when going +x).
void buildBlades(dr::Engine& e, dr::GameObject& rollerObject) {
    dr::GameObject& o = child(e, "RotatingEdge1", rollerObject, dr::Vec3{0}, dr::eulerDegrees(-90, 0, 0));
    auto& edges = o.addComponent<RotatingEdges>();
    edges.rotatingSpeed = kBladeSpin;
    // The blade mesh is built about z: its holder turns it back onto the drum.
    dr::GameObject& meshHolder = child(e, "RotatingEdgesMesh", o, dr::Vec3{0}, dr::eulerDegrees(90, 0, 0));
    auto& r = meshOn(meshHolder, "rotatingEdgesMesh01");
    edges.rotatingEdgesMesh = &r;
    edges.rotatingEdgesMaterial = &r;
    vehicle_art::giveEdgesArt(edges);
    r.material->enableKeyword("_TEXTRUEALBEDO");
    r.material->setTexture("_BaseMap", edges.wood01);
}

// The booster rides behind the drum without turning; the flames and the damage smoke ride
// on it so they do not spin with the drum.
void buildBooster(RunContext& ctx, MainRoller& roller) {
    dr::Engine& e = ctx.engine;
    dr::GameObject& o = e.createObject("Booster");
    o.transform.localPosition = kRollerStart - dr::Vec3{3, 0, 0};
    meshOn(o, "booster");
    o.addComponent<Booster>().mainRoller = ctx.mainRollerObject;

    roller.boosterFlame = &effect(child(e, "BoosterFlame", o, kNozzle), "flameBig", false, 1.4f);
    roller.boosterFlameSmall = &effect(child(e, "BoosterFlameSmall", o, kNozzle), "flameMedium", false);
    roller.boosterFlameVerySmall = &effect(child(e, "BoosterFlameVerySmall", o, kNozzle), "flamePilot", true, 0.6f);
    // Small puffs: the smoke says the drum is hurt without hiding the road ahead of it.
    roller.smokeDamage = &effect(child(e, "SmokeDamage", o, kSmokeOnDrum), "smokeLight", false, 0.9f);
    roller.smokeDamge2 = &effect(child(e, "SmokeDamage2", o, kSmokeOnDrum), "smokeHeavy", false, 0.9f);
    roller.smokeDamge2->color.a = 0.7f;  // thinner, so the lanes show through
    // A lamp rides ahead of the drum and lights the lanes and the zombies on them; by day
    // it is lost in the sun, at night it carries the road.
    dr::GameObject& lamp = child(e, "Headlamp", o, kHeadlamp);
    auto& light = lamp.addComponent<dr::Light>();
    light.type = dr::LightType::Point;
    light.color = {1.0f, 0.93f, 0.8f, 1};
    light.intensity = 1.3f;
    light.range = 34;
    ctx.boosterObject = &o;
}

// The arms that hold the booster to the drum's axle, kept on the drum's centre. They do not
// turn with the drum, as the booster does not.
void buildBoosterHolder(RunContext& ctx) {
    dr::GameObject& o = ctx.engine.createObject("BoosterHolder");
    o.transform.localPosition = kRollerStart;
    meshOn(o, "boosterHolder");
    o.addComponent<SkullChairScreenBoosterHolder>().mainRoller = ctx.mainRollerObject;
}

// The dust under the drum follows it from below and behind.
void buildUnderRollerDust(RunContext& ctx, MainRoller& roller) {
    dr::GameObject& o = ctx.engine.createObject("UnderRollerEffect");
    o.transform.localPosition = kRollerStart;
    o.addComponent<UnderRollerEffect>().mainRoller = ctx.mainRollerObject;
    roller.underRollerEffect = &effect(o, "dust", false, 1.5f);
}

void buildPlayer(RunContext& ctx) {
    dr::GameObject& o = ctx.engine.createObject("Player");
    auto& p = o.addComponent<Player>();
    p.explotion = explosionTemplate();
    p.mainRoller = ctx.mainRollerObject;
}

void buildWeapon(RunContext& ctx) {
    dr::Engine& e = ctx.engine;
    dr::GameObject& o = e.createObject("MainWeapon01");
    o.transform.localPosition = kRollerStart + dr::Vec3{0, 0, -2.33f};
    o.transform.localRotation = dr::eulerDegrees(0, 90, 0);
    meshOn(o, "gun");
    auto& volume = o.addComponent<dr::BoxCollider>();
    volume.isTrigger = true;
    volume.size = kDetectionSize;
    volume.center = kDetectionCentre;
    // The sights look for zombies only: what else they swing across (crates, obstacles,
    // coins) neither hears of them nor is swept for.
    volume.meetsOnlyTag = "Enemy";
    // They ride on the drum's side and sweep past it at every swing: the two pass through
    // each other unseen.
    if (auto* drum = ctx.mainRollerObject->getComponent<dr::CylinderCollider>())
        e.physics().ignoreCollision(volume, *drum);
    auto& weapon = o.addComponent<MainWeapon>();
    weapon.mainRoller = ctx.mainRollerObject;
    weapon.bulletTemplate = bulletTemplate();
    weapon.weaponMouth = &child(e, "WeaponMouth", o, kMuzzle);
    ctx.mainWeapon = &weapon;
}

void buildCamera(RunContext& ctx) {
    dr::GameObject& o = ctx.engine.createObject("MainCamera");
    o.tag = "MainCamera";
    o.transform.localPosition = kCameraStart;
    o.transform.lookAt(kRollerStart + dr::Vec3{1, 2, 0});
    auto& cam = o.addComponent<dr::Camera>();
    cam.fieldOfView = kCameraFieldOfView;
    cam.farClip = kCameraFar;
    auto& follow = o.addComponent<CameraFollow>();
    follow.mainRoller = ctx.mainRollerObject;
    ctx.cameraFollow = &follow;
}

void buildSoundEffects(dr::Engine& e) {
    dr::GameObject& o = e.createObject("SoundsEffects");
    for (const char* clip : {"zombieHit", "coin", "ammo", "health", "booster"}) {
        auto& a = sound(o, clip);
        a.loop = false;  // one-shot effects, even the boost pickup
    }
}

}  // namespace

void buildRunVehicle(RunContext& ctx) {
    dr::Engine& e = ctx.engine;
    MainRoller& roller = buildRoller(ctx);
    buildBlades(e, *ctx.mainRollerObject);
    buildPlayer(ctx);
    buildBooster(ctx, roller);
    buildBoosterHolder(ctx);
    buildUnderRollerDust(ctx, roller);
    buildWeapon(ctx);
    buildCamera(ctx);
    dr::GameObject& swipes = e.createObject("SwipeControl");
    roller.swapControl = &swipes.addComponent<SwipeControl>();
    buildSoundEffects(e);
}
