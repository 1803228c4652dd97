/*
 * Builds the zombies as jointed figures of box-like parts and computes where those parts stand in
 * each animation. One row of kBuilds drives both sides: the part builders take their widths,
 * colours and armour from it, and poseFigure takes the size, joints and pace. Parts are modelled
 * around their own joint at size 1, scaled when built, and placed by chaining joint transforms
 * from the hips outward. figure() hands out the shared parts and poseFigure() the matching
 * matrices in the same order. The mesh makers registered at the end combine the two into one
 * rest-pose mesh.
 */
#include "art/creatures.hpp"

#include "art/art_catalog.hpp"
#include "art/art_library.hpp"
#include "art/mesh_builder.hpp"
#include "art/noise.hpp"

#include <array>
#include <cmath>
#include <mutex>

namespace dr::art {

namespace {

constexpr float kPi = 3.14159265358979f;

// How one kind of zombie is built and dressed.
struct Build {
    float size;      // overall scale; 1 is about 1.9 units tall
    float bulk;      // shoulder and chest width
    float belly;     // how far the belly sticks out
    float limb;      // limb thickness
    Vec4 skin, shirt, sleeve, pants, shoes, hair;
    int hat;         // 0 none, 1 hard hat, 2 army helmet, 3 full visor helmet
    int armour;      // 0 none, 1 shoulder pads, 2 pads and chest plate, 3 heavy plates and spikes
    bool bareLegs;   // torn trousers showing the shins
    float slowness;  // gait period factor
};

// The row number is the kind, so rows cannot be reordered freely: buildTorso gives kind 3 its
// stripes by number. Colours carry meaning too. Hair equal to skin means bald (kind 2), sleeves
// equal to skin mean bare arms (kinds 1 and 4), and with a hat on, the hair colour paints the hat.
const std::array<Build, kZombieKinds> kBuilds{{
    // 0: the walker, torn blue shirt.
    {1.0f, 1.0f, 0.0f, 1.0f, rgb(0x8fa37a), rgb(0x3d5e8c), rgb(0x3d5e8c), rgb(0x5a4632), rgb(0x2b2622), rgb(0x3a2a1c), 0, 0, false, 1.0f},
    // 1: thin, pale, in a hospital gown.
    {1.03f, 0.85f, 0.0f, 0.8f, rgb(0xa9b59a), rgb(0xc9d4d2), rgb(0xa9b59a), rgb(0x8a8f8c), rgb(0x8a8f8c), rgb(0x595346), 0, 0, true, 0.9f},
    // 2: fat, checked shirt, bald.
    {1.0f, 1.2f, 0.16f, 1.15f, rgb(0x97a57c), rgb(0xa8342c), rgb(0xa8342c), rgb(0x34476b), rgb(0x3a2b20), rgb(0x97a57c), 0, 0, false, 1.15f},
    // 3: road worker: high-visibility vest and hard hat.
    {1.0f, 1.05f, 0.04f, 1.0f, rgb(0x86997a), rgb(0xf08a1c), rgb(0x6a6d70), rgb(0x3b3d40), rgb(0x1e1e1e), rgb(0xf2c230), 1, 0, false, 1.0f},
    // 4: brute: bare chested, shoulder pads.
    {1.15f, 1.3f, 0.02f, 1.3f, rgb(0x7f9868), rgb(0x7f9868), rgb(0x7f9868), rgb(0x4a3a2c), rgb(0x2a2420), rgb(0x2a1e14), 0, 1, true, 1.2f},
    // 5: soldier: fatigues, helmet and chest plate.
    {1.12f, 1.15f, 0.0f, 1.15f, rgb(0x8a9a76), rgb(0x4f5a36), rgb(0x4f5a36), rgb(0x55603c), rgb(0x26241e), rgb(0x3f4a2c), 2, 2, false, 1.1f},
    // 6: the tank: riot armour from head to knees.
    {1.3f, 1.35f, 0.06f, 1.4f, rgb(0x76906a), rgb(0x2b2e33), rgb(0x2b2e33), rgb(0x25272b), rgb(0x18191b), rgb(0x3c4046), 3, 3, false, 1.35f},
}};

const Vec4 kBlood = rgb(0x6e0b10);
const Vec4 kMetal = rgb(0x8d949c);

// Joint positions of the rest pose for a figure of size 1.
Vec3 restPivot(int part, const Build& b) {
    // Shoulders move out with the chest: bulk 1 puts them at 0.25, bulk 1.35 at about 0.33.
    float shoulder = 0.22f * b.bulk + 0.03f;
    switch (part) {
        // The hips' height puts the soles on the ground: 0.95 - 0.05 to the thigh joint, - 0.44 to
        // the knee, - 0.46 to the bottom of the shoe is 0. Changing one of these lengths means
        // changing another, or the figure floats or sinks.
        case kHips: return {0, 0.95f, 0};
        case kTorso: return {0, 0.1f, 0};
        case kHead: return {0, 0.56f, 0.01f};
        case kUpperArmL: return {shoulder, 0.49f, 0};
        case kUpperArmR: return {-shoulder, 0.49f, 0};
        case kLowerArmL:
        case kLowerArmR: return {0, -0.3f, 0};
        case kUpperLegL: return {0.11f * b.bulk, -0.05f, 0};
        case kUpperLegR: return {-0.11f * b.bulk, -0.05f, 0};
        case kLowerLegL:
        case kLowerLegR: return {0, -0.44f, 0};
        default: return {0, 0, 0};
    }
}

const char* kPartNames[kFigurePartCount] = {"hips", "torso", "head", "upperArmL", "lowerArmL", "upperArmR",
                                            "lowerArmR", "upperLegL", "lowerLegL", "upperLegR", "lowerLegR"};
// Same order as kPartNames; -1 marks the root. A parent has to come before its children, because
// poseFigure multiplies by the parent's finished matrix in a single forward pass.
const int kParents[kFigurePartCount] = {-1, kHips, kTorso, kTorso, kUpperArmL, kTorso, kUpperArmR, kHips, kUpperLegL, kHips, kUpperLegR};

// A limb segment hanging from its joint: `len` long, half widths at top and bottom.
void limb(MeshBuilder& m, float len, Vec2 top, Vec2 bottom) { m.taperedBox(Vec3{0, -len, 0}, len, bottom, top); }

void buildHips(MeshBuilder& m, const Build& b) {
    m.setColor(b.pants);
    m.taperedBox(Vec3{0, -0.12f, 0}, 0.24f, {0.15f * b.bulk, 0.1f + b.belly * 0.3f}, {0.16f * b.bulk, 0.11f + b.belly * 0.5f});
    m.setColor(shade(b.pants, 0.6f));
    // The band stands slightly proud of the trousers: taperedBox takes half widths and box full
    // ones, so 0.34 * bulk goes around 2 * 0.16 * bulk.
    m.box(Vec3{0, 0.1f, 0}, Vec3{0.34f * b.bulk, 0.05f, 0.24f + b.belly});
}

void buildTorso(MeshBuilder& m, const Build& b, int kind) {
    const float w = b.bulk;
    m.setColor(b.shirt);
    // Two stacked pieces that share the half width 0.18 * w where they meet at 0.28; the upper one
    // widens to the shoulders. The belly term deepens them and pushes the lower one's top forward.
    m.taperedBox(Vec3{0, 0, 0}, 0.28f, {0.16f * w, 0.11f + b.belly * 0.5f}, {0.18f * w, 0.12f + b.belly * 0.6f}, {0, b.belly * 0.1f});
    m.taperedBox(Vec3{0, 0.28f, b.belly * 0.06f}, 0.24f, {0.18f * w, 0.12f + b.belly * 0.5f}, {0.24f * w, 0.12f}, {0, -b.belly * 0.05f});
    // In the table this picks kinds 2 (0.16) and 6 (0.06); kind 3's 0.04 stays under the shirt.
    if (b.belly > 0.05f) {
        m.setColor(b.skin);  // the belly shows through a burst shirt
        m.blob(Vec3{0, 0.18f, 0.1f + b.belly * 0.6f}, Vec3{0.14f * w, 0.13f, 0.08f + b.belly * 0.4f}, 6, 4, 0.08f, 40);
    }
    if (kind == 3) {  // reflective stripes on the vest
        m.setColor(rgb(0xe8ecee));
        // The front stripe has to move out with the belly. At kind 3's 0.04 the vest reaches about
        // 0.14, which would bury a stripe at 0.125; the added term brings it to 0.147.
        m.box(Vec3{0, 0.3f, 0.125f + b.belly * 0.55f}, Vec3{0.38f * w, 0.05f, 0.01f});
        m.box(Vec3{0, 0.3f, -0.125f}, Vec3{0.38f * w, 0.05f, 0.01f});
    }
    // Torn cloth and old blood.
    m.setColor(b.skin);
    m.box(Vec3{0.06f * w, 0.12f, 0.12f + b.belly * 0.55f}, Vec3{0.09f, 0.1f, 0.01f});
    m.setColor(kBlood);
    m.box(Vec3{-0.08f * w, 0.38f, 0.125f}, Vec3{0.12f, 0.09f, 0.012f});
    m.box(Vec3{0.1f * w, 0.08f, -0.12f - b.belly * 0.3f}, Vec3{0.1f, 0.12f, 0.012f});
    // Neck.
    m.setColor(b.skin);
    // The neck bridges two parts: it ends at 0.6, where the skull begins (head joint at 0.56 plus
    // 0.04), and starts inside the chest, whose top is at 0.52.
    m.cylinder(Vec3{0, 0.5f, 0}, Vec3{0, 0.6f, 0.01f}, 0.06f * w + 0.01f, 0.055f * w + 0.01f, 6, false);
    // Armour levels add up: level 3 also gets the chest plates of level 2 and the shoulder pads of
    // level 1.
    if (b.armour >= 2) {
        m.setColor(kMetal);
        m.taperedBox(Vec3{0, 0.16f, 0.12f}, 0.34f, {0.17f * w, 0.03f}, {0.21f * w, 0.03f});
        m.taperedBox(Vec3{0, 0.18f, -0.15f}, 0.3f, {0.17f * w, 0.03f}, {0.2f * w, 0.03f});
    }
    if (b.armour >= 3) {
        m.setColor(shade(kMetal, 0.75f));
        m.taperedBox(Vec3{0, 0.0f, 0.13f}, 0.14f, {0.17f * w, 0.03f}, {0.17f * w, 0.03f});
    }
}

void buildHead(MeshBuilder& m, const Build& b) {
    m.setColor(b.skin);
    m.taperedBox(Vec3{0, 0.04f, 0}, 0.25f, {0.1f, 0.11f}, {0.115f, 0.125f});  // skull
    m.setColor(shade(b.skin, 0.85f));
    // The tilt applies to the jaw alone; without the pop the rest of the face would lean with it.
    m.push(translate(Vec3{0, 0.07f, 0.04f}) * rotateX(14));  // slack jaw
    m.box(Vec3{0, -0.03f, 0.02f}, Vec3{0.17f, 0.06f, 0.15f});
    m.pop();
    m.setColor(rgb(0x2a0a0c));
    m.box(Vec3{0, 0.08f, 0.11f}, Vec3{0.11f, 0.035f, 0.04f});  // mouth
    m.setColor(rgb(0xf3e7a0));
    for (float x : {-0.05f, 0.05f}) m.box(Vec3{x, 0.2f, 0.122f}, Vec3{0.045f, 0.03f, 0.02f});  // glowing eyes
    m.setColor(rgb(0x7a1a12));
    // Pupils reach 0.138 and the eyes 0.132, so the smaller boxes show in front.
    for (float x : {-0.05f, 0.05f}) m.box(Vec3{x, 0.2f, 0.128f}, Vec3{0.018f, 0.018f, 0.02f});
    m.setColor(shade(b.skin, 0.9f));
    m.box(Vec3{0, 0.15f, 0.13f}, Vec3{0.035f, 0.06f, 0.035f});  // nose
    for (float x : {-0.12f, 0.12f}) m.box(Vec3{x, 0.17f, 0}, Vec3{0.03f, 0.06f, 0.04f});  // ears
    m.setColor(b.hair);
    switch (b.hat) {
        case 0:
            // Equal colours leave the head bald instead of adding a skin-coloured slab.
            if (b.hair != b.skin) m.taperedBox(Vec3{0, 0.25f, -0.01f}, 0.05f, {0.12f, 0.13f}, {0.1f, 0.11f});
            break;
        case 1:  // hard hat with a brim
            m.taperedBox(Vec3{0, 0.25f, 0}, 0.09f, {0.13f, 0.14f}, {0.1f, 0.11f});
            m.box(Vec3{0, 0.255f, 0.04f}, Vec3{0.3f, 0.02f, 0.34f});
            break;
        case 2:  // army helmet
            m.taperedBox(Vec3{0, 0.22f, 0}, 0.11f, {0.14f, 0.15f}, {0.1f, 0.11f});
            break;
        default:  // closed riot helmet with a visor
            m.taperedBox(Vec3{0, 0.02f, -0.01f}, 0.3f, {0.135f, 0.14f}, {0.12f, 0.13f});
            m.setColor(rgb(0x1b2a33));
            // The visor's front, at 0.145, covers the face's own eyes at 0.138, so a red pair is
            // drawn again in front of it.
            m.box(Vec3{0, 0.2f, 0.135f}, Vec3{0.22f, 0.08f, 0.02f});
            m.setColor(rgb(0xff4a2a));
            for (float x : {-0.05f, 0.05f}) m.box(Vec3{x, 0.2f, 0.147f}, Vec3{0.04f, 0.025f, 0.01f});
            break;
    }
    m.setColor(kBlood);
    m.box(Vec3{0.04f, 0.06f, 0.118f}, Vec3{0.05f, 0.05f, 0.012f});
}

// Left is +x, as in restPivot; the flag mirrors the pad's slant and the spike so that both lean
// away from the body.
void buildUpperArm(MeshBuilder& m, const Build& b, bool left) {
    const float t = b.limb;
    m.setColor(b.sleeve);
    // Slightly longer than the 0.3 to the elbow, so the segments overlap and a bent arm shows no
    // gap. The thigh does the same with 0.45 against 0.44.
    limb(m, 0.32f, {0.06f * t, 0.06f * t}, {0.05f * t, 0.05f * t});
    if (b.armour >= 1) {
        m.setColor(kMetal);
        m.taperedBox(Vec3{0, -0.08f, 0}, 0.12f, {0.09f * t, 0.085f * t}, {0.06f * t, 0.06f * t}, {left ? 0.01f : -0.01f, 0});
        if (b.armour >= 3) {
            m.setColor(rgb(0xd0d4da));
            m.cone(Vec3{0, 0.03f, 0}, Vec3{left ? 0.05f : -0.05f, 0.2f, 0}, 0.035f, 4);
        }
    }
}

void buildLowerArm(MeshBuilder& m, const Build& b) {
    const float t = b.limb;
    // Sleeves stop at the elbow unless heavy plates are worn: kind 0 shows bare forearms, kind 6
    // stays covered to the hand.
    m.setColor(b.sleeve == b.skin || b.armour >= 3 ? b.sleeve : b.skin);
    limb(m, 0.27f, {0.05f * t, 0.05f * t}, {0.04f * t, 0.04f * t});
    m.setColor(shade(b.skin, 0.85f));
    m.taperedBox(Vec3{0, -0.4f, 0.01f}, 0.13f, {0.035f * t, 0.05f * t}, {0.045f * t, 0.045f * t});  // hand
    m.setColor(kBlood);
    m.box(Vec3{0, -0.37f, 0.045f * t}, Vec3{0.05f * t, 0.06f, 0.012f});
}

void buildUpperLeg(MeshBuilder& m, const Build& b) {
    const float t = b.limb;
    m.setColor(b.pants);
    limb(m, 0.45f, {0.08f * t, 0.085f * t}, {0.065f * t, 0.07f * t});
    if (b.armour >= 3) {
        m.setColor(kMetal);
        m.box(Vec3{0, -0.2f, 0.07f * t}, Vec3{0.13f * t, 0.26f, 0.03f});
    }
}

void buildLowerLeg(MeshBuilder& m, const Build& b) {
    const float t = b.limb;
    m.setColor(b.pants);
    // The upper piece is trouser-coloured on every kind; the piece below it, down to the shoe,
    // turns to skin for torn trousers.
    limb(m, 0.2f, {0.065f * t, 0.07f * t}, {0.058f * t, 0.062f * t});
    m.setColor(b.bareLegs ? b.skin : b.pants);
    m.taperedBox(Vec3{0, -0.39f, 0}, 0.19f, {0.045f * t, 0.05f * t}, {0.056f * t, 0.06f * t});
    m.setColor(b.shoes);
    m.taperedBox(Vec3{0, -0.46f, 0.04f}, 0.08f, {0.06f * t, 0.12f}, {0.055f * t, 0.09f});
    if (b.armour >= 2) {
        m.setColor(kMetal);
        m.box(Vec3{0, -0.02f, 0.07f * t}, Vec3{0.11f * t, 0.1f, 0.03f});
    }
}

// Indexes the table without a check, so the kind must already be clamped, as figure() does.
std::shared_ptr<Mesh> makePart(int kind, int p) {
    const Build& b = kBuilds[std::size_t(kind)];
    MeshBuilder m;
    m.setFaceJitter(0.07f);
    // One scale around the joint's origin lets the builders work at size 1. The pivots are
    // multiplied by the same size elsewhere; the two must agree or the parts come apart.
    m.push(scale(Vec3{b.size}));
    switch (p) {
        case kHips: buildHips(m, b); break;
        case kTorso: buildTorso(m, b, kind); break;
        case kHead: buildHead(m, b); break;
        case kUpperArmL: buildUpperArm(m, b, true); break;
        case kUpperArmR: buildUpperArm(m, b, false); break;
        case kLowerArmL:
        case kLowerArmR: buildLowerArm(m, b); break;
        case kUpperLegL:
        case kUpperLegR: buildUpperLeg(m, b); break;
        default: buildLowerLeg(m, b); break;
    }
    return m.build("zombie" + std::to_string(kind) + "." + kPartNames[p]);
}

// Sets up the parts at their rest joints. A deferred part captures kind and p by value, since its
// maker runs after this loop has ended, and carries the same name that makePart would give it.
std::vector<FigurePart> makeFigure(int kind) {
    const Build& b = kBuilds[std::size_t(kind)];
    std::vector<FigurePart> parts(kFigurePartCount);
    for (int p = 0; p < kFigurePartCount; ++p) {
        parts[p].name = kPartNames[p];
        // As the library's meshes: the window builds a part at once, a headless game never.
        if (mediaUpFront())
            parts[p].mesh = makePart(kind, p);
        else
            parts[p].mesh = std::make_shared<Mesh>("zombie" + std::to_string(kind) + "." + kPartNames[p],
                                                   [kind, p] { return makePart(kind, p); });
        parts[p].parent = kParents[p];
        // Measured from the parent's joint, not from the ground; kind 6's hips come to 0.95 * 1.3
        // = 1.235.
        parts[p].pivot = restPivot(p, b) * b.size;
    }
    return parts;
}

// Anything out of range becomes the walker, not the nearest kind: both -1 and 7 give 0.
int clampKind(int kind) { return kind >= 0 && kind < kZombieKinds ? kind : 0; }

// Joint angles in degrees (x pitch, y yaw, z roll) and the hips' offset for one pose.
struct Pose {
    // Indexed by part. Angles start at zero, so a joint that a pose does not mention keeps its
    // rest position.
    std::array<Vec3, kFigurePartCount> angles{};
    Vec3 hipsOffset{0};
};

// Slow sway with a main cycle of 2.8 * slow. The fractional rates (0.4, 0.5, 0.6, 0.7, 0.8) keep
// head and torso out of step, so the whole pose repeats only after ten cycles, at t = 28 when slow
// is 1. Negative pitch swings a hanging limb forward, towards +z, here and in the other poses.
Pose idlePose(float t, float slow) {
    Pose p;
    float w = 2 * kPi * t / (2.8f * slow);
    p.hipsOffset.y = -0.01f + 0.008f * std::sin(w);
    p.angles[kTorso] = {10 + 3 * std::sin(w), 4 * std::sin(w * 0.5f), 3 * std::sin(w * 0.7f)};
    p.angles[kHead] = {8 + 4 * std::sin(w * 0.8f + 1), 10 * std::sin(w * 0.4f), 14 + 6 * std::sin(w * 0.6f)};
    p.angles[kUpperArmL] = {-8 + 6 * std::sin(w + 0.5f), 0, 6};
    p.angles[kUpperArmR] = {-5 + 6 * std::sin(w + 2.0f), 0, -6};
    p.angles[kLowerArmL] = {-18 + 4 * std::sin(w), 0, 0};
    p.angles[kLowerArmR] = {-12 + 4 * std::sin(w + 1), 0, 0};
    p.angles[kUpperLegL] = {-4, 0, 2};
    p.angles[kUpperLegR] = {2, 0, -2};
    p.angles[kLowerLegL] = {8, 0, 0};
    p.angles[kLowerLegR] = {4, 0, 0};
    return p;
}

// The shamble: arms reaching forward, a dragged right leg, a lolling head.
Pose walkPose(float t, float period, float drama) {
    Pose p;
    float ph = 2 * kPi * t / period;
    float s = std::sin(ph), c = std::cos(ph);
    // Two bobs per cycle, one for each step: the hips are lowest, at -0.045, when ph is 0 and
    // highest, at 0.005, a quarter cycle later.
    p.hipsOffset.y = -0.02f - 0.025f * std::cos(2 * ph);
    p.angles[kHips] = {0, 6 * s, 4 * c * drama};
    p.angles[kTorso] = {14 + 4 * std::sin(2 * ph), -8 * s, -5 * c * drama};
    p.angles[kHead] = {6 + 6 * std::sin(2 * ph + 0.5f), 6 * s, 16 * drama + 5 * c};
    p.angles[kUpperLegL] = {-28 * s, 0, 2};
    p.angles[kUpperLegR] = {18 * s, 0, -3};  // the dragged leg swings less
    // A knee bends while its own leg swings forward. The left leg's pitch, -28 * s, falls while c
    // is positive, so that knee goes up to 48 degrees and otherwise rests at 8; the right one uses
    // -c because its leg moves the opposite way.
    p.angles[kLowerLegL] = {8 + 40 * std::max(0.0f, c), 0, 0};
    p.angles[kLowerLegR] = {8 + 18 * std::max(0.0f, -c), 0, 0};
    p.angles[kUpperArmL] = {-80 + 10 * s, 0, 8 + 4 * c};
    // Above drama 1 the right arm hangs instead of reaching: promoWalk's 1.6 turns the base of -70
    // into -21.
    p.angles[kUpperArmR] = {-70 * (drama > 1 ? 0.3f : 1.0f) - 10 * s, 0, -8 - 4 * c};
    p.angles[kLowerArmL] = {-12 - 10 * std::max(0.0f, s), 0, 0};
    p.angles[kLowerArmR] = {-16 - 10 * std::max(0.0f, -s), 0, 0};
    return p;
}

// Lunging claws, one arm after the other, with a biting head.
Pose attackPose(float t, float slow) {
    // The arms work in opposite phase around -105 degrees: at s = 1 the left is at -40 and the
    // right at -170. The torso's pitch uses twice the phase, so it lunges once for each arm. The
    // legs hold a fixed stance.
    Pose p;
    float ph = 2 * kPi * t / (0.9f * slow);
    float s = std::sin(ph);
    p.hipsOffset = {0, -0.06f, 0.04f * std::sin(2 * ph)};
    p.angles[kHips] = {0, 10 * s, 0};
    p.angles[kTorso] = {22 + 10 * std::sin(2 * ph), -14 * s, 0};
    p.angles[kHead] = {-10 + 18 * std::max(0.0f, std::sin(2 * ph + 1)), 0, 6 * s};
    p.angles[kUpperArmL] = {-105 + 65 * s, 0, 12};
    p.angles[kUpperArmR] = {-105 - 65 * s, 0, -12};
    p.angles[kLowerArmL] = {-30 + 20 * s, 0, 0};
    p.angles[kLowerArmR] = {-30 - 20 * s, 0, 0};
    p.angles[kUpperLegL] = {-22, 0, 4};
    p.angles[kUpperLegR] = {18, 0, -4};
    p.angles[kLowerLegL] = {24, 0, 0};
    p.angles[kLowerLegR] = {14, 0, 0};
    return p;
}

// Applied to a point from right to left: pitch, then roll, then yaw. The pose angles are written
// for this order, and another one would change any joint that turns about several axes.
Mat4 jointRotation(Vec3 deg) { return rotateY(deg.y) * rotateZ(deg.z) * rotateX(deg.x); }

}  // namespace

// The returned reference outlives the lock: an entry is filled once and then left alone, and an
// empty one means not made yet. The lock is not recursive, so makeFigure must not call back here.
// Nor may it ask for art by name, because a zombie's mesh maker can arrive with the catalogue's
// lock already held, and taking the two in the opposite order could deadlock.
const std::vector<FigurePart>& figure(int kind) {
    static std::array<std::vector<FigurePart>, kZombieKinds> cache;
    static std::mutex lock;  // engines side by side share the figures
    std::lock_guard guard(lock);
    kind = clampKind(kind);
    if (cache[std::size_t(kind)].empty()) cache[std::size_t(kind)] = makeFigure(kind);
    return cache[std::size_t(kind)];
}

// Writes one matrix per part, in the figure's own space, in the order of figure(kind). A state
// that matches none of the names leaves the rest pose.
void poseFigure(int kind, const std::string& state, float t, std::vector<Mat4>& partTransforms) {
    kind = clampKind(kind);
    const Build& b = kBuilds[std::size_t(kind)];
    // The sine of an infinite or NaN time is NaN, which would spread through every matrix.
    if (!std::isfinite(t)) t = 0;
    Pose pose;
    if (state == "isIdle") pose = idlePose(t, b.slowness);
    else if (state == "isWalking") pose = walkPose(t, 1.25f * b.slowness, 1.0f);
    else if (state == "isAttacking") pose = attackPose(t, b.slowness);
    else if (state == "promoWalk") pose = walkPose(t, 1.9f * b.slowness, 1.6f);
    partTransforms.assign(kFigurePartCount, Mat4(1));
    for (int p = 0; p < kFigurePartCount; ++p) {
        Vec3 pivot = restPivot(p, b) * b.size;
        // Moving the hips carries the whole figure, as the other parts hang from them.
        if (p == kHips) pivot += pose.hipsOffset * b.size;
        Mat4 local = translate(pivot) * jointRotation(pose.angles[std::size_t(p)]);
        // At rest and size 1 the head's joint ends up at 0.95 + 0.1 + 0.56 = 1.61 above the
        // ground.
        partTransforms[std::size_t(p)] = kParents[p] < 0 ? local : partTransforms[std::size_t(kParents[p])] * local;
    }
}

namespace detail {

// Registers makers without building anything; each closure copies its k, since it runs after the
// loop is over.
void addCreatureMeshes(MeshMakers& out) {
    for (int k = 0; k < kZombieKinds; ++k)
        out["zombie" + std::to_string(k)] = [k] {
            // The whole figure in its rest pose, for places that draw a zombie as one piece.
            std::vector<Mat4> xf;
            // This name matches no animated state, which is how the rest pose is asked for.
            poseFigure(k, "noAnimation", 0, xf);
            MeshBuilder m;
            const auto& parts = figure(k);
            for (int p = 0; p < kFigurePartCount; ++p) {
                // Parts and joint offsets already include the kind's size, so no further scale is
                // pushed here.
                m.push(xf[std::size_t(p)]);
                m.append(*parts[std::size_t(p)].mesh);
                m.pop();
            }
            return m.build("zombie" + std::to_string(k));
        };
}

}  // namespace detail

}  // namespace dr::art
