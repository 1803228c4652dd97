// The world half of a run scene: the level's seven ground templates (terrain, road, content
// spawners and roadside scenery), the generation marker, the ground destroyer, the content
// templates the tiles spawn, and the scene's sky, sun, side stoppers and effects.
//
// Every number the scene editor would have set is a named constant below, with its reason.
#include "scenes/run_scene.hpp"
#include "scenes/ui_looks.hpp"
#include "scenes/particle_looks.hpp"

#include "actors/coin.hpp"
#include "actors/crates.hpp"
#include "actors/enemy.hpp"
#include "actors/obsticals.hpp"
#include "actors/power_up.hpp"
#include "actors/rolling_bomb.hpp"
#include "art/art_library.hpp"
#include "art/tile_shapes.hpp"
#include "platform/media.hpp"
#include "platform/physics.hpp"
#include "platform/random.hpp"
#include "platform/render.hpp"
#include "platform/terrain.hpp"
#include "platform/terrain_stock.hpp"
#include "world/auto_road_heights.hpp"
#include "world/day_night_circle.hpp"
#include "world/enviroment_effects.hpp"
#include "world/flicker_light.hpp"
#include "world/ground.hpp"
#include "world/ground_child_deactivator.hpp"
#include "world/ground_destroyer.hpp"
#include "world/side_stopper.hpp"
#include "world/uv_offset.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using dr::Vec3;

// ---- ground tiles -------------------------------------------------------------------------

constexpr int kGroundTemplates = 7;  // the chain draws template indices 0 to 6
constexpr float kTileLength = 2000;  // the chain lays tiles this far apart along x
constexpr int kSamples = AutoRoadHeights::kSamples;  // the road shaping reads 257 x 257 samples
// One row of samples is 2.5 units: the seven road rows span 15 units, which carries the
// lanes (z = -4.5 .. 4.5) plus the drum's half width (1.3) and its blades with room to spare.
constexpr float kTerrainWidth = 640;
// Row 128, the middle of the road band, lies on z = 0.
constexpr float kTerrainZ = -kTerrainWidth / 2;
// World units of one normalised height: a rise of steepness t climbs t units per column.
constexpr float kHeightScale = 60;
// Rises climb 0.6 to 1.2 units per 7.8-unit column (about 4.4 to 8.7 degrees): at cruise
// speed the drum leaves a top at a few units per second upwards and lands on its rim.
constexpr float kMinAngleTan = 0.6f;
constexpr float kMaxAngleTan = 1.2f;
// Level ground either side of the road, for grass, campfires and the side stoppers.
constexpr float kFlatHalfWidth = 18;
// Hills reach their full height this far from the road's middle.
constexpr float kHillRiseEnd = 90;
// Over their first and last 200 units all tiles share one hill profile, so neighbours meet
// without a step.
constexpr float kSeamBlend = 200;
// Paint cells: 128 along x (the road looks the same along its length), 256 across z
// (2.5 units each, the same spacing as the height rows).
constexpr int kAlphaColumns = 128;
constexpr int kAlphaRows = 256;
// The six cells over z = -7.5 .. 7.5, the road band.
constexpr int kRoadFirstCell = 125;
constexpr int kRoadLastCell = 130;
// Terrain layers: 0 ground (grass or sand), 1 stone on the high slopes, 2 the road.
constexpr int kGroundLayer = 0, kStoneLayer = 1, kRoadLayer = 2, kLayerCount = 3;
// Hills above this share of the height scale turn to stone.
constexpr float kStoneFrom = 0.22f;

// ---- the chain's objects ------------------------------------------------------------------

// Where the roller will keep it: 2250 units behind, at height 0.5 on z = 0. Its box reaches
// 4 units down onto the road and covers the whole road band across.
constexpr Vec3 kDestroyerStart{-2250, 0.5f, 0};
constexpr Vec3 kDestroyerSize{4, 8, 24};

// ---- content ------------------------------------------------------------------------------

struct ZombieKind {
    int health;   // hits it takes
    float speed;  // units per second
    Vec3 box;     // its collider; the centre height is where the gun aims
};
// Kinds 0-3 walk the easy tiles and die at the first hit; the big armoured 4-6 come on
// medium and hard tiles and take two or three.
constexpr std::array<ZombieKind, 7> kZombieKinds{{
    {1, 2.0f, {0.8f, 1.9f, 0.8f}},
    {1, 2.6f, {0.8f, 2.0f, 0.8f}},
    {1, 2.2f, {0.9f, 1.9f, 0.9f}},
    {1, 1.8f, {0.8f, 1.95f, 0.8f}},
    {2, 2.4f, {1.1f, 2.2f, 1.1f}},
    {2, 2.8f, {1.0f, 2.2f, 1.0f}},
    {3, 1.6f, {1.3f, 2.5f, 1.3f}},
}};
constexpr float kZombieMass = 2;   // an eighteenth of the drum: a hit costs it under a tenth of its speed
constexpr float kZombieDrag = 20;  // a struck zombie slides two or three units, then stands for the next hit
// A struck zombie bounces off ahead of the drum instead of riding on it, so a tough one is
// hit again when the drum catches up; without friction the drum does not climb it.
constexpr float kZombieBounce = 1;
constexpr float kZombieFriction = 0;
// The box floats this far above the feet: a standing zombie never touches the ground, so a
// tile full of them costs the physics no ground contacts.
constexpr float kZombieFootClearance = 0.1f;
constexpr float kGroanVolume = 0.6f;  // the groan sits under the music and the hits
constexpr float kZombieShadow = 0.7f;  // blob shadow radius, about the figure's shoulders

constexpr Vec3 kCrateBox{1.1f, 1.1f, 1.1f};  // the crate mesh is 1.1 on a side; stacks 1.1 apart sit on each other
constexpr float kCrateMass = 2;             // the drum breaks crates without a bump
constexpr Vec3 kCrackedBox{1.0f, 0.3f, 1.0f};  // the plank heap
constexpr float kCrackedDrop = -0.45f;          // the heap lies this far under the crate's old centre
constexpr float kCrackedMass = 0.5f;
constexpr float kCoinRadius = 0.6f;        // the trigger is twice the coin's size: easy to touch
constexpr float kPowerUpRadius = 1.2f;     // a power-up in the drum's lane is always taken
constexpr float kObstacleMass = 15;        // the drum shoves it, losing about a third of its speed
constexpr float kBombRadius = 1.2f;        // the bomb mesh's body
constexpr float kBombMass = 3;
constexpr float kBombAngularDrag = 0.2f;   // it keeps rolling, but not for ever
constexpr float kPowerUpGlow = 0.3f;       // power-ups stand out against the road
// Torque per step, scaled by the step: the bomb reaches about 10 units per second in 3 s.
constexpr float kBombForce = 900;
constexpr double kEffectLength = 1.5;  // seconds of an explosion or blood burst

struct ObstacleKind {
    const char* mesh;
    int obsticalID;
    bool explodes;
    bool rolls;   // the rolling bomb: a solid sphere driven by RollingBomb
    Vec3 box;     // collider, from the ground up
};
// Index order is the tile's: easy tiles draw 0-2, medium 0-4, hard 0-5. Between the two
// levels every reaction of the obstacle table is in play.
constexpr std::array<ObstacleKind, 6> kForestObstacles{{
    {"obstacle0", 0, true, false, {1.2f, 1.3f, 3.3f}},   // spiked barrier
    {"obstacle1", 1, true, false, {0.9f, 1.1f, 3.6f}},   // concrete block
    {"obstacle2", 2, true, false, {0.9f, 2.0f, 2.7f}},   // barrel stack
    {"obstacle3", 3, false, false, {1.1f, 1.1f, 3.6f}},  // tyre wall: hurts, lingers 5 s
    {"rollingBomb", 4, true, true, {0, 0, 0}},           // rolling bomb
    {"obstacle5", 5, false, false, {1.7f, 1.5f, 3.4f}},  // spiked log: only the warning flash
}};
constexpr std::array<ObstacleKind, 6> kDesertObstacles{{
    {"obstacle4", 0, true, false, {1.7f, 1.5f, 3.6f}},   // wrecked car
    {"obstacle1", 1, false, false, {0.9f, 1.1f, 3.6f}},  // concrete block, no blast
    {"obstacle2", 2, true, false, {0.9f, 2.0f, 2.7f}},   // barrel stack
    {"obstacle3", 3, true, false, {1.1f, 1.1f, 3.6f}},   // burning tyre wall: a flash, stays
    {"rollingBomb", 4, true, true, {0, 0, 0}},           // rolling bomb
    {"obstacle5", 6, false, false, {1.7f, 1.5f, 3.4f}},  // spiked log: only the warning flash
}};

// Three types in five slots: ammunition and health come twice as often as boost.
constexpr std::array<const char*, 5> kPowerUpTypes{"Ammo", "Health", "Boost", "Ammo", "Health"};

// ---- scenery ------------------------------------------------------------------------------

// Mountains stay on out to the camera's far plane; small pieces go beyond the fog.
constexpr float kMountainOffDistance = 1500;
constexpr float kOthersOffDistance = 600;
// Side stoppers: walls just outside the drum's reach on the outer lanes, tall enough for the jumps.
constexpr float kSideStopperZ = 7.5f;
constexpr Vec3 kSideStopperBox{60, 120, 0.5f};
constexpr float kSideStopperY = 0;
// Two campfires per tile at the roadside, one on each side, lighting the road nearby.
constexpr std::array<float, 2> kFireX{520, 1480};
constexpr float kFireZ = 13;
constexpr float kFireRange = 28;
// Every other template has a pool in a basin beside the road, further along on each.
constexpr float kPoolFirstX = 700;
constexpr float kPoolStepX = 120;
constexpr float kPoolZ = 62;                     // its middle, clear of the hills' foot
constexpr float kPoolHalfLength = 170, kPoolHalfWidth = 26;
constexpr float kPoolSurfaceY = 0.35f;           // just above the basin's floor
constexpr float kPoolQuadOversize = 1.3f;        // the banks hide the surface's corners
constexpr float kPoolTextureRepeat = 24;         // world units of one texture repeat
constexpr float kWaterScroll = 0.05f, kLavaScroll = 0.02f;  // slow water, slower lava
constexpr float kLavaGlow = 0.6f;
// Roadside pieces scattered on each tile, both sides of the road.
struct ScatterRule {
    std::array<const char*, 3> meshes;  // drawn evenly among the ones set
    int count;
    float zMin, zMax;  // distance from the road's middle
    float scaleMin, scaleMax;
};
constexpr std::array<ScatterRule, 3> kForestScatter{{
    {{"tree0", "tree1", "tree2"}, 34, 24, 150, 0.8f, 1.4f},  // woods beyond the verge
    {{"rock0", "rock1", "rock2"}, 12, 20, 120, 0.7f, 1.6f},
    {{"grass", nullptr, nullptr}, 24, 9, 17, 1.0f, 2.0f},    // tufts on the level verge
}};
constexpr std::array<ScatterRule, 3> kDesertScatter{{
    {{"dune0", "dune1", nullptr}, 10, 70, 260, 0.8f, 1.3f},  // dunes stand well back
    {{"cactus0", "cactus1", nullptr}, 20, 14, 120, 0.8f, 1.3f},
    {{"desertRock0", nullptr, nullptr}, 8, 25, 140, 0.7f, 1.5f},
}};
constexpr float kScatterMargin = 30;  // pieces keep off the tile's ends, where neighbours meet
// Mountains beyond the terrain's sides (it ends at |z| = 320) hide its edges.
constexpr int kMountains = 8;
constexpr float kMountainStep = 250;
constexpr float kMountainZMin = 390, kMountainZMax = 460;

struct LevelLook {
    const char* groundTexture;
    const char* stoneTexture;
    const char* roadTexture;
    const char* liquidTexture;  // the scrolling pool
    float hillHeight;           // share of the height scale the hills reach
    dr::Color skyTop, skyHorizon, ambient, fog;
    float fogStart, fogEnd;
    dr::Color sun;
    float sunIntensity;
    dr::Color fire;
    const char* airEffect;  // the effect kept ahead of the roller
};

const LevelLook kForestLook{
    "forestGrass", "forestStone", "road", "water", 0.45f,
    {0.30f, 0.50f, 0.80f, 1}, {0.72f, 0.82f, 0.88f, 1}, {0.36f, 0.40f, 0.38f, 1}, {0.62f, 0.72f, 0.74f, 1},
    180, 900,
    {1.0f, 0.96f, 0.88f, 1}, 1.1f,
    {1.0f, 0.55f, 0.2f, 1},
    "dust",
};
const LevelLook kDesertLook{
    "desertSand", "desertStone", "desertRoad", "lava", 0.25f,
    {0.42f, 0.58f, 0.85f, 1}, {0.95f, 0.82f, 0.62f, 1}, {0.45f, 0.40f, 0.34f, 1}, {0.90f, 0.78f, 0.60f, 1},
    220, 1000,
    {1.0f, 0.90f, 0.75f, 1}, 1.3f,
    {1.0f, 0.35f, 0.1f, 1},
    "dust",
};

const LevelLook& lookOf(RunLevel level) { return level == RunLevel::Forest ? kForestLook : kDesertLook; }

// ---- terrain shapes, made once per level and template, then copied into every tile ---

struct TileShape {
    std::vector<float> heights;  // kSamples x kSamples normalised, [row * kSamples + column]
    std::vector<float> paint;    // kAlphaRows x kAlphaColumns x kLayerCount
    bool hasPool = false;
    dr::art::Basin pool{};
};

constexpr dr::art::TileGrid kTileGrid{kSamples, kTileLength, kTerrainZ, kTerrainWidth};

dr::art::HillLook hillsOf(const LevelLook& look) { return {kFlatHalfWidth, kHillRiseEnd, kSeamBlend, look.hillHeight}; }

TileShape makeShape(RunLevel level, int templateIndex) {
    TileShape s;
    // Every other template has a pool in a basin beside the road.
    s.hasPool = templateIndex % 2 == 1;
    s.pool = {kPoolFirstX + kPoolStepX * float(templateIndex), (templateIndex % 4 == 1 ? 1.0f : -1.0f) * kPoolZ,
              kPoolHalfLength, kPoolHalfWidth};
    s.heights = dr::art::tileHeights(kTileGrid, hillsOf(lookOf(level)), templateIndex, s.hasPool ? &s.pool : nullptr);
    s.paint.assign(std::size_t(kAlphaRows) * kAlphaColumns * kLayerCount, 0.0f);
    for (int r = 0; r < kAlphaRows; ++r) {
        for (int c = 0; c < kAlphaColumns; ++c) {
            float* cell = &s.paint[(std::size_t(r) * kAlphaColumns + std::size_t(c)) * kLayerCount];
            if (r >= kRoadFirstCell && r <= kRoadLastCell) {
                cell[kRoadLayer] = 1;
                continue;
            }
            const int hr = std::min(kSamples - 1, r * (kSamples - 1) / kAlphaRows);
            const int hc = std::min(kSamples - 1, c * (kSamples - 1) / kAlphaColumns);
            const float h = s.heights[std::size_t(hr * kSamples + hc)];
            const float stone = dr::smoothstep(kStoneFrom * 0.8f, kStoneFrom * 1.2f, h);
            cell[kStoneLayer] = stone;
            cell[kGroundLayer] = 1 - stone;
        }
    }
    return s;
}

std::shared_ptr<const TileShape> sharedShapeOf(RunLevel level, int templateIndex) {
    // Made once per process: the shapes depend only on the level and the template. Engines
    // side by side share them.
    static std::map<std::pair<int, int>, std::shared_ptr<const TileShape>> cache;
    static std::mutex lock;
    std::lock_guard guard(lock);
    auto key = std::make_pair(int(level), templateIndex);
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.emplace(key, std::make_shared<const TileShape>(makeShape(level, templateIndex))).first;
    return it->second;
}

const TileShape& shapeOf(RunLevel level, int templateIndex) { return *sharedShapeOf(level, templateIndex); }

float shapeHeight(const TileShape& s, float x, float z) {
    return dr::art::sampleHeight(kTileGrid, s.heights, kHeightScale, x, z);
}

// A level's art that tiles share, looked up once when the templates are made.
struct LevelArt {
    std::vector<dr::TerrainLayer> layers;
    std::shared_ptr<dr::Mesh> quad;
    std::shared_ptr<dr::Texture> liquid;
};

LevelArt artOf(RunLevel level) {
    const LevelLook& look = lookOf(level);
    return {{{dr::art::texture(look.groundTexture), {14, 14}},
             {dr::art::texture(look.stoneTexture), {20, 20}},
             {dr::art::texture(look.roadTexture), {10, 10}}},
            dr::art::mesh("quad"),
            dr::art::texture(look.liquidTexture)};
}

// The next tiles' fields and a new tile's roadside are written in frames with time to spare
// (Time::roomForDeferredWork): at 60 frames a second the one frame in six that runs no
// physics step and costs a tenth of the others; such a frame takes one batch of either.
//
// Samples of height written into the next tile's field in one such frame (its paint is the
// template's, shared): 16 rows, a few microseconds, so that such a frame stays as light as
// an ordinary one. Seven fields are ready about 130 frames after the scene starts, inside
// the start countdown at 60 frames a second (frozen: every frame has room), and a taken one
// again some 21 frames with room (about 130 frames) after its take, while tiles come some
// 900 frames apart or more.
constexpr std::size_t kFieldSamplesPerFrame = 4096;
// Roadside pieces planted in one such frame when a tile's roadside follows it: a third of a
// forest tile's.
constexpr std::size_t kPiecesPerFrame = 32;
constexpr int roadsidePiecesAtMost() {
    int forest = 0, desert = 0;
    for (const ScatterRule& r : kForestScatter) forest += r.count;
    for (const ScatterRule& r : kDesertScatter) desert += r.count;
    return kMountains + (forest > desert ? forest : desert);
}
// The stock rests through the frame that places a tile (when it has room) and the frames
// with room that plant its roadside, so no frame writes both.
constexpr int kFieldRestFrames = 1 + int((roadsidePiecesAtMost() + kPiecesPerFrame - 1) / kPiecesPerFrame);

// The fields of the level's templates, each kept ready ahead of need.
std::shared_ptr<dr::TerrainStock> makeTileFields(RunLevel level, const LevelArt& art) {
    std::vector<dr::TerrainSource> sources;
    for (int i = 0; i < kGroundTemplates; ++i) {
        const auto shape = sharedShapeOf(level, i);
        dr::TerrainSource s;
        s.samples = kSamples;
        s.size = Vec3{kTileLength, kHeightScale, kTerrainWidth};
        s.heights = std::shared_ptr<const std::vector<float>>(shape, &shape->heights);
        s.alphaWidth = kAlphaColumns;
        s.alphaHeight = kAlphaRows;
        s.layers = art.layers;
        s.paint = std::shared_ptr<const std::vector<float>>(shape, &shape->paint);
        sources.push_back(std::move(s));
    }
    return std::make_shared<dr::TerrainStock>(std::move(sources), kFieldSamplesPerFrame, kFieldRestFrames);
}

// ---- roadside scenery, the same on every tile of one template -----------------------------

struct Piece {
    std::string name;
    std::shared_ptr<dr::Mesh> mesh;
    Vec3 position;  // tile-local x, world y and z (the tile sits at z = kTerrainZ)
    float yaw;
    float scale;
    bool mountain;
};

std::vector<Piece> sceneryOf(RunLevel level, int templateIndex) {
    const TileShape& shape = shapeOf(level, templateIndex);
    // A fixed seed per template: every tile of one template looks the same.
    dr::Random random(std::uint64_t(1000 + 31 * templateIndex + (level == RunLevel::Desert ? 500 : 0)));
    std::vector<Piece> out;
    auto inPool = [&](float x, float z) {
        if (!shape.hasPool) return false;
        const float dx = (x - shape.pool.x) / (shape.pool.rx * 1.6f), dz = (z - shape.pool.z) / (shape.pool.rz * 1.6f);
        return dx * dx + dz * dz < 1;
    };
    for (const ScatterRule& rule : level == RunLevel::Forest ? kForestScatter : kDesertScatter) {
        int kinds = 0;
        while (kinds < 3 && rule.meshes[std::size_t(kinds)]) ++kinds;
        for (int i = 0; i < rule.count; ++i) {
            const float x = random.range(kScatterMargin, kTileLength - kScatterMargin);
            const float side = random.range(0, 2) == 0 ? -1.0f : 1.0f;
            const float z = side * random.range(rule.zMin, rule.zMax);
            if (inPool(x, z)) continue;
            const char* m = rule.meshes[std::size_t(random.range(0, kinds))];
            out.push_back({m, dr::art::mesh(m), Vec3{x, shapeHeight(shape, x, z), z}, random.range(0.0f, 360.0f),
                           random.range(rule.scaleMin, rule.scaleMax), false});
        }
    }
    for (int i = 0; i < kMountains; ++i) {
        const float x = kMountainStep * (float(i) + 0.5f);
        const float side = i % 2 == 0 ? -1.0f : 1.0f;
        const float z = side * random.range(kMountainZMin, kMountainZMax);
        const char* name = random.range(0, 2) == 0 ? "mountain0" : "mountain1";
        out.push_back({name, dr::art::mesh(name), Vec3{x, 0, z}, random.range(0.0f, 360.0f), random.range(0.8f, 1.3f), true});
    }
    return out;
}

dr::GameObject& childOf(dr::GameObject& parent, const std::string& name, Vec3 localPosition) {
    dr::GameObject& o = parent.engine().createObject(name);
    o.transform.setParent(&parent.transform, false);
    o.transform.localPosition = localPosition;
    return o;
}

// Templates look their art up when they are made, in the scene load: the art library
// builds a shape or sound on its first request, which must not happen in a frame of play.
dr::MeshRenderer& addMesh(dr::GameObject& o, const std::shared_ptr<dr::Mesh>& mesh) {
    auto& r = o.addComponent<dr::MeshRenderer>();
    r.mesh = mesh;
    return r;
}

// Children are placed in the tile's frame, whose origin is at z = kTerrainZ.
constexpr Vec3 kToTileFrame{0, 0, -kTerrainZ};

// A scenery parent of a tile, whose children are switched by distance.
dr::GameObject& sceneryParent(dr::GameObject& tile, const std::string& name) {
    dr::GameObject& root = childOf(tile, name, Vec3{0});
    auto& deactivator = root.addComponent<GroundChildDeactivator>();
    deactivator.mountainDeactiveDitasnce = kMountainOffDistance;
    deactivator.othersDeactiveDitasnce = kOthersOffDistance;
    return root;
}

// One roadside piece (a wood, rock, grass or mountain) under its parent.
void plantPiece(dr::GameObject& root, const Piece& p) {
    dr::GameObject& o = childOf(root, p.name, p.position + kToTileFrame);
    if (p.mountain) o.tag = "mount";
    o.transform.localRotation = dr::eulerDegrees(0, p.yaw, 0);
    o.transform.localScale = Vec3{p.scale};
    addMesh(o, p.mesh);
}

// Its distance switch, set up once every piece is there: it takes the pieces it switches
// when it starts.
void switchByDistance(dr::GameObject& root) {
    auto& deactivator = root.addComponent<GroundChildDeactivator>();
    deactivator.mountainDeactiveDitasnce = kMountainOffDistance;
    deactivator.othersDeactiveDitasnce = kOthersOffDistance;
}

// The roadside pieces of a tile (woods, rocks, grass, mountains) under their own parent.
dr::GameObject& plantRoadside(dr::GameObject& tile, const std::vector<Piece>& pieces) {
    dr::GameObject& root = childOf(tile, "Roadside", Vec3{0});
    for (const Piece& p : pieces) plantPiece(root, p);
    switchByDistance(root);
    return root;
}

// Plants a tile's roadside pieces over the frames after the chain placed the tile, a few in
// each frame with time to spare (one that ran no physics step, as a rule): it lies 1500
// units ahead then, far beyond the fog, and no frame does the whole of it. The pieces carry
// nothing but their meshes; they come to life, and under their distance switch, together
// in the frame of the last ones.
class RoadsidePlanting : public dr::Component {
public:
    std::shared_ptr<const std::vector<Piece>> pieces;
    long placedInFrame = -1;

    void onFrame() override {
        const dr::Time& time = engine().time;
        if (time.frameCount() == placedInFrame || !time.roomForDeferredWork()) return;
        if (!pieces) {
            enabled = false;
            return;
        }
        if (!root) root = &childOf(gameObject(), "Roadside", Vec3{0});
        const std::size_t end = std::min(pieces->size(), planted + kPiecesPerFrame);
        for (; planted < end; ++planted) plantPiece(*root, (*pieces)[planted]);
        if (planted < pieces->size()) return;
        enabled = false;
        switchByDistance(*root);
        engine().finish(*root);
    }

private:
    dr::Ref<dr::GameObject> root;
    std::size_t planted = 0;
};

// The scenery parent of a tile's campfires and pool.
void buildScenery(dr::GameObject& tile, RunLevel level, int templateIndex, const LevelArt& art) {
    const LevelLook& look = lookOf(level);
    const TileShape& shape = shapeOf(level, templateIndex);
    const Vec3 toLocal = kToTileFrame;
    dr::GameObject& root = sceneryParent(tile, "Scenery");

    // Two campfires beside the road with flickering light.
    for (std::size_t i = 0; i < kFireX.size(); ++i) {
        const float x = kFireX[i];
        const float z = (i % 2 == 0 ? 1.0f : -1.0f) * kFireZ;
        dr::GameObject& fire = childOf(root, "Campfire", Vec3{x, shapeHeight(shape, x, z), z} + toLocal);
        auto& flame = looks::useEffect(fire.addComponent<dr::ParticleSystem>(), "flameMedium");
        flame.loop = true;
        flame.playOnStart = true;
        flame.color = look.fire;
        auto& light = fire.addComponent<dr::Light>();
        light.type = dr::LightType::Point;
        light.color = look.fire;
        light.range = kFireRange;
        fire.addComponent<FlickerLight>();
    }

    if (shape.hasPool) {
        // A flat surface in the basin; the banks around it hide its corners.
        const dr::art::Basin& pool = shape.pool;
        dr::GameObject& surface = childOf(root, "Pool", Vec3{pool.x, kPoolSurfaceY, pool.z} + toLocal);
        surface.transform.localRotation = dr::eulerDegrees(-90, 0, 0);  // the quad faces up
        const dr::Vec2 size{2 * pool.rx * kPoolQuadOversize, 2 * pool.rz * kPoolQuadOversize};
        surface.transform.localScale = Vec3{size.x, size.y, 1};
        auto& r = addMesh(surface, art.quad);
        r.material->setTexture("_MainTex", art.liquid);
        r.material->tiling["_MainTex"] = size / kPoolTextureRepeat;
        if (level == RunLevel::Desert) r.material->emission = kLavaGlow;
        auto& scroll = surface.addComponent<UVOffset>();
        scroll.scrollSpeed = level == RunLevel::Forest ? kWaterScroll : kLavaScroll;
        scroll.scrollY = false;
    }
}

// ---- content templates ---------------------------------------------------------------------

dr::TemplateRef makeTemplate(std::string name, std::string tag, std::function<void(dr::GameObject&)> build,
                             dr::Quat rotation = dr::kIdentity, Vec3 position = Vec3{0}) {
    auto t = std::make_shared<dr::Template>();
    t->name = std::move(name);
    t->tag = std::move(tag);
    t->build = std::move(build);
    t->rotation = rotation;
    t->position = position;
    return t;
}

dr::TemplateRef effectTemplate(const std::string& name, const std::string& kind, const char* meshName, const char* soundName) {
    auto mesh = meshName ? dr::art::mesh(meshName) : nullptr;
    auto sound = dr::art::sound(soundName);
    return makeTemplate(name, "Untagged", [kind, mesh, sound](dr::GameObject& o) {
        if (mesh) addMesh(o, mesh);
        auto& ps = looks::useEffect(o.addComponent<dr::ParticleSystem>(), kind);
        ps.loop = false;
        ps.duration = float(kEffectLength);
        ps.playOnStart = true;
        auto& a = o.addComponent<dr::AudioSource>();
        a.clip = sound;
        a.playOnStart = true;
    });
}

dr::TemplateRef coinTemplate() {
    auto mesh = dr::art::mesh("bloodCoin");
    return makeTemplate("BloodCoin", "Untagged", [mesh](dr::GameObject& o) {
        addMesh(o, mesh);
        auto& c = o.addComponent<dr::SphereCollider>();
        c.isTrigger = true;
        c.radius = kCoinRadius;
        // Only the drum picks a coin up: a coin drawn to it is not swept for the crates
        // it passes on the way.
        c.meetsOnlyTag = "Player";
        o.addComponent<Coin>();
    });
}

template <class Kind>
Enemy& addEnemy(dr::GameObject& o) {
    return o.addComponent<Kind>();
}

Enemy& addZombieKind(dr::GameObject& o, int kind) {
    switch (kind) {
        case 0: return addEnemy<Enemy0>(o);
        case 1: return addEnemy<Enemy1>(o);
        case 2: return addEnemy<Enemy2>(o);
        case 3: return addEnemy<Enemy3>(o);
        case 4: return addEnemy<Enemy4>(o);
        case 5: return addEnemy<Enemy5>(o);
        default: return addEnemy<Enemy>(o);
    }
}

dr::TemplateRef zombieTemplate(int kind, const dr::TemplateRef& coin, const dr::TemplateRef& remains) {
    const std::string name = "zombie" + std::to_string(kind);
    auto figure = dr::art::mesh(name);
    auto groanClip = dr::art::sound("zombieGroan");
    return makeTemplate(name, "Enemy", [kind, name, figure, groanClip, coin, remains](dr::GameObject& o) {
        const ZombieKind& k = kZombieKinds[std::size_t(kind)];
        auto& mesh = addMesh(o, figure);
        mesh.castsBlobShadow = true;
        mesh.blobShadowRadius = kZombieShadow;
        auto& rb = o.addComponent<dr::Rigidbody>();
        rb.mass = kZombieMass;
        rb.drag = kZombieDrag;
        rb.friction = kZombieFriction;
        rb.restitution = kZombieBounce;
        rb.useGravity = false;  // the ground fitter holds it on the terrain
        rb.constraints.freezeRotationX = rb.constraints.freezeRotationY = rb.constraints.freezeRotationZ = true;
        auto& box = o.addComponent<dr::BoxCollider>();
        box.size = k.box;
        box.center = Vec3{0, k.box.y * 0.5f + kZombieFootClearance, 0};
        o.addComponent<dr::GroundFitter>();
        looks::zombieFigure(o, kind);
        auto& groan = o.addComponent<dr::AudioSource>();
        groan.clip = groanClip;
        groan.volume = kGroanVolume;
        Enemy& e = addZombieKind(o, kind);
        e.health = k.health;
        e.speed = k.speed;
        e.enemyID = kind;
        e.coinTemplate = coin;
        e.brokenTemplate = remains;
    });
}

dr::TemplateRef crackedCrateTemplate() {
    auto mesh = dr::art::mesh("crateCracked");
    return makeTemplate("CrackedCrate", "Untagged", [mesh](dr::GameObject& o) {
        addMesh(o, mesh);
        auto& rb = o.addComponent<dr::Rigidbody>();
        rb.mass = kCrackedMass;
        auto& box = o.addComponent<dr::BoxCollider>();
        box.size = kCrackedBox;
        box.center = Vec3{0, kCrackedDrop, 0};
    });
}

dr::TemplateRef crateTemplate(const dr::TemplateRef& cracked, const dr::TemplateRef& coin) {
    auto mesh = dr::art::mesh("crate");
    return makeTemplate("Crate", "Untagged", [mesh, cracked, coin](dr::GameObject& o) {
        addMesh(o, mesh);
        auto& rb = o.addComponent<dr::Rigidbody>();
        rb.mass = kCrateMass;
        auto& box = o.addComponent<dr::BoxCollider>();
        box.size = kCrateBox;
        auto& c = o.addComponent<Crates>();
        c.crackedCrateTemplate = cracked;
        c.coinTemplate = coin;
    });
}

dr::TemplateRef obstacleTemplate(const ObstacleKind& k, const dr::TemplateRef& explosion) {
    auto shape = dr::art::mesh(k.mesh);
    return makeTemplate(k.mesh, "Untagged", [k, shape, explosion](dr::GameObject& o) {
        auto& mesh = addMesh(o, shape);
        mesh.castsBlobShadow = true;
        auto& rb = o.addComponent<dr::Rigidbody>();
        if (k.rolls) {
            rb.mass = kBombMass;
            rb.angularDrag = kBombAngularDrag;
            auto& sphere = o.addComponent<dr::SphereCollider>();
            sphere.radius = kBombRadius;
        } else {
            rb.mass = kObstacleMass;
            // Obstacles stay upright: the drum shoves them, it does not topple them.
            rb.constraints.freezeRotationX = rb.constraints.freezeRotationY = rb.constraints.freezeRotationZ = true;
            auto& box = o.addComponent<dr::BoxCollider>();
            box.size = k.box;
            box.center = Vec3{0, k.box.y * 0.5f, 0};
        }
        auto& obstacle = o.addComponent<Obsticals>();
        obstacle.obsticalID = k.obsticalID;
        if (k.explodes) obstacle.explostionTemplate = explosion;
        if (k.rolls) {
            auto& bomb = o.addComponent<RollingBomb>();
            bomb.forceAmount = kBombForce;
        }
    });
}

dr::TemplateRef powerUpTemplate(const std::string& type) {
    auto mesh = dr::art::mesh(type == "Ammo" ? "powerAmmo" : type == "Health" ? "powerHealth" : "powerBoost");
    return makeTemplate("PowerUp" + type, "Untagged", [type, mesh](dr::GameObject& o) {
        addMesh(o, mesh).material->emission = kPowerUpGlow;
        auto& c = o.addComponent<dr::SphereCollider>();
        c.isTrigger = true;
        c.radius = kPowerUpRadius;
        o.addComponent<PowerUp>().powerUpType = type;
    });
}

struct Content {
    std::vector<dr::TemplateRef> enemy, obsticals, powerUps;
    dr::TemplateRef crates;
};

Content makeContent(RunLevel level) {
    Content c;
    const dr::TemplateRef coin = coinTemplate();
    const dr::TemplateRef remains = effectTemplate("BrokenZombie", "blood", "brokenZombie", "zombieHit");
    const dr::TemplateRef explosion = effectTemplate("Explosion", "explosion", nullptr, "explosion");
    for (int k = 0; k < int(kZombieKinds.size()); ++k) c.enemy.push_back(zombieTemplate(k, coin, remains));
    c.crates = crateTemplate(crackedCrateTemplate(), coin);
    for (const ObstacleKind& k : level == RunLevel::Forest ? kForestObstacles : kDesertObstacles)
        c.obsticals.push_back(obstacleTemplate(k, explosion));
    for (const char* type : kPowerUpTypes) c.powerUps.push_back(powerUpTemplate(type));
    return c;
}

// ---- ground templates ---------------------------------------------------------------------

Ground& addGroundKind(dr::GameObject& o, int templateIndex) {
    // The four tile components share the work between the seven templates.
    switch (templateIndex % 4) {
        case 1: return o.addComponent<Ground0>();
        case 2: return o.addComponent<Ground1>();
        case 3: return o.addComponent<Ground2>();
        default: return o.addComponent<Ground>();
    }
}

dr::TemplateRef groundTemplate(RunLevel level, int index, const Content& content,
                               const std::shared_ptr<const LevelArt>& art,
                               const std::shared_ptr<dr::TerrainStock>& fields) {
    auto pieces = std::make_shared<const std::vector<Piece>>(sceneryOf(level, index));
    return makeTemplate(
        "Ground" + std::to_string(index), "Ground",
        [level, index, content, pieces, art, fields](dr::GameObject& o) {
            // Components in this order: the terrain and its collider exist before the road
            // is flattened, and the road is shaped before the spawners sample it. The
            // terrain gets its template's field ready written.
            o.addComponent<dr::Terrain>(fields->take(index));
            o.addComponent<dr::TerrainCollider>();
            auto& road = o.addComponent<AutoRoadHeights>();
            road.minAngleTan = kMinAngleTan;
            road.maxAngleTan = kMaxAngleTan;
            Ground& g = addGroundKind(o, index);
            g.enemy = content.enemy;
            g.crates = content.crates;
            g.obsticals = content.obsticals;
            g.powerUps = content.powerUps;
            g.groundID = index;
            buildScenery(o, level, index, *art);
            if (o.engine().time.insidePhysicsStep()) {
                // Placed ahead by the chain: the roadside follows in the next frame.
                auto& planting = o.addComponent<RoadsidePlanting>();
                planting.pieces = pieces;
                planting.placedInFrame = o.engine().time.frameCount();
            } else {
                // The tile a scene starts on stands under the camera: all of it at once.
                plantRoadside(o, *pieces);
            }
        },
        dr::kIdentity, Vec3{0, 0, kTerrainZ});
}

// ---- scene objects --------------------------------------------------------------------------

// The editor's reference from the effect ahead of the roller to the roller, which the
// vehicle builder makes after this one: filled in at creation, once the whole scene exists.
class RunWorldLinks : public dr::Component {
public:
    dr::Ref<EnviromentEffects> enviromentEffects;

    void onCreate() override {
        if (enviromentEffects) enviromentEffects->mainRoller = engine().find("MainRoller");
    }
};

void buildSceneObjects(RunContext& ctx, const std::shared_ptr<dr::TerrainStock>& fields) {
    dr::Engine& e = ctx.engine;
    const LevelLook& look = lookOf(ctx.level);

    ctx.groundDestroyer = &e.spawn("GroundDestroyer", [](dr::GameObject& o) {
        auto& box = o.addComponent<dr::BoxCollider>();
        box.isTrigger = true;
        box.size = kDestroyerSize;
        o.addComponent<GroundDestroyer>();
    }, kDestroyerStart);

    e.spawn("Environment", [&look](dr::GameObject& o) {
        auto& env = o.addComponent<dr::Environment>();
        env.skyTop = look.skyTop;
        env.skyHorizon = look.skyHorizon;
        env.ambient = look.ambient;
        env.fogColor = look.fog;
        env.fogStart = look.fogStart;
        env.fogEnd = look.fogEnd;
    });

    e.spawn("Sun", [&look](dr::GameObject& o) {
        auto& sun = o.addComponent<dr::Light>();
        sun.type = dr::LightType::Directional;
        sun.color = look.sun;
        sun.intensity = look.sunIntensity;
        o.addComponent<dayNightCircle>();
    });

    for (float side : {-1.0f, 1.0f}) {
        e.spawn("SideStopper", [](dr::GameObject& o) {
            addMesh(o, dr::art::mesh("sideStopper"));
            auto& box = o.addComponent<dr::BoxCollider>();
            box.size = kSideStopperBox;
            o.addComponent<SideStopper>();
        }, Vec3{0, kSideStopperY, side * kSideStopperZ});
    }

    dr::GameObject& air = e.spawn("EnviromentEffects", [&look](dr::GameObject& o) {
        auto& ps = looks::useEffect(o.addComponent<dr::ParticleSystem>(), look.airEffect);
        ps.loop = true;
        ps.playOnStart = true;
        ps.color = look.fog;
        o.addComponent<EnviromentEffects>();
    });
    e.spawn("RunWorldLinks", [&air, &fields](dr::GameObject& o) {
        o.addComponent<RunWorldLinks>().enviromentEffects = air.getComponent<EnviromentEffects>();
        // The next tiles' fields, written a few rows a frame.
        o.addComponent<dr::TerrainStockFiller>().stock = fields;
    });
}

}  // namespace

void buildRunWorld(RunContext& ctx) {
    const Content content = makeContent(ctx.level);
    ctx.groundTemplates.clear();
    const auto art = std::make_shared<const LevelArt>(artOf(ctx.level));
    const auto fields = makeTileFields(ctx.level, *art);
    for (int i = 0; i < kGroundTemplates; ++i)
        ctx.groundTemplates.push_back(groundTemplate(ctx.level, i, content, art, fields));
    // The generation marker: the chain only reads its position.
    ctx.markerTemplate = makeTemplate("GroundGeneratingReference", "Untagged", nullptr);
    buildSceneObjects(ctx, fields);
}
