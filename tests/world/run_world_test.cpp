// The world half of the run scenes: templates, terrain, content and how they play together.
#include "actors/crates.hpp"
#include "actors/enemy.hpp"
#include "actors/obsticals.hpp"
#include "actors/power_up.hpp"
#include "actors/rolling_bomb.hpp"
#include "core/player_data.hpp"
#include "scenes/build_list.hpp"
#include "scenes/run_scene.hpp"
#include "world/auto_road_heights.hpp"
#include "world/ground.hpp"
#include "world/ground_child_deactivator.hpp"
#include "world/ground_destroyer.hpp"
#include "world/world_fixture.hpp"

#include "platform/physics.hpp"
#include "platform/terrain_stock.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include <unistd.h>

using namespace worldtest;

namespace {

const RunLevel kLevels[] = {RunLevel::Forest, RunLevel::Desert};

class RunWorld : public WorldTest {
protected:
    RunContext& build(RunLevel level) {
        ctx = std::make_unique<RunContext>(RunContext{*engine, level});
        buildRunWorld(*ctx);
        return *ctx;
    }
    // A tile of template `i`, started (its road shaped), far from anything else.
    dr::GameObject& tile(int i, dr::Vec3 at = dr::Vec3{10000, 0, -320}) {
        dr::GameObject& o = engine->instantiate(ctx->groundTemplates[std::size_t(i)], at, dr::kIdentity);
        engine->frame(0);
        return o;
    }
    std::unique_ptr<RunContext> ctx;
};

TEST_F(RunWorld, GroundTemplatesAreTilesOfTheirOwnDifficulty) {
    for (RunLevel level : kLevels) {
        SetUp();
        standInRoller(dr::Vec3{30, 1.6f, 0});
        build(level);
        ASSERT_EQ(ctx->groundTemplates.size(), 7u);
        std::set<std::string> kinds;
        for (int i = 0; i < 7; ++i) {
            SCOPED_TRACE(i);
            const auto& t = *ctx->groundTemplates[std::size_t(i)];
            EXPECT_EQ(t.tag, "Ground");
            EXPECT_EQ(t.position, (dr::Vec3{0, 0, -320}));  // the first tile starts at x = 0, under the roller
            EXPECT_EQ(t.rotation, dr::kIdentity);
            dr::GameObject& o = tile(i);
            auto* ground = o.getComponent<Ground>();
            ASSERT_NE(ground, nullptr);
            kinds.insert(typeid(*ground).name());
            EXPECT_EQ(ground->groundID, i);
            EXPECT_EQ(ground->enemy.size(), 7u);
            EXPECT_EQ(ground->obsticals.size(), 6u);
            EXPECT_EQ(ground->powerUps.size(), 5u);
            EXPECT_TRUE(ground->crates);
            auto* terrain = o.getComponent<dr::Terrain>();
            EXPECT_EQ(terrain->terrainData->heightmapResolution(), 257);
            EXPECT_EQ(terrain->terrainData->size(), (dr::Vec3{2000, 60, 640}));
            EXPECT_EQ(terrain->terrainData->alphamapLayers(), 3);
            EXPECT_NE(o.getComponent<dr::TerrainCollider>(), nullptr);
            auto* road = o.getComponent<AutoRoadHeights>();
            ASSERT_NE(road, nullptr);
            EXPECT_LT(road->minAngleTan, road->maxAngleTan);
            EXPECT_GT(road->endofReversSlopeX, 0);
            // Mountains stand among the children of a parent that switches them by distance.
            int mountains = 0;
            for (auto* parent : o.transform.children())
                if (parent->gameObject().getComponent<GroundChildDeactivator>())
                    for (auto* child : parent->children()) mountains += child->gameObject().tag == "mount";
            EXPECT_GT(mountains, 0);
            engine->destroy(o);
            engine->frame(0);
        }
        EXPECT_EQ(kinds.size(), 4u);  // Ground, Ground0, Ground1 and Ground2 all in use
        EXPECT_TRUE(ctx->markerTemplate);
        ASSERT_NE(ctx->groundDestroyer, nullptr);
        EXPECT_EQ(ctx->groundDestroyer->name, "GroundDestroyer");
        auto* box = ctx->groundDestroyer->getComponent<dr::BoxCollider>();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isTrigger);
        EXPECT_NE(ctx->groundDestroyer->getComponent<GroundDestroyer>(), nullptr);
    }
}

TEST_F(RunWorld, ContentTemplatesCarryTheirBehaviour) {
    std::set<std::string> reactions;
    std::multiset<std::string> types;
    for (RunLevel level : kLevels) {
        SetUp();
        standInRoller();
        build(level);
        Ground& g = *tile(4).getComponent<Ground>();
        for (int k = 0; k < 7; ++k) {
            SCOPED_TRACE(k);
            dr::GameObject& z = engine->instantiate(g.enemy[std::size_t(k)], dr::Vec3{500, 2, 0});
            EXPECT_EQ(z.tag, "Enemy");
            auto* e = z.getComponent<Enemy>();
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->enemyID, k);
            EXPECT_EQ(e->health >= 2, k >= 4);  // the big armoured kinds take more hits
            EXPECT_TRUE(e->coinTemplate && e->brokenTemplate);
            EXPECT_TRUE(e->rb && e->fgroundFitter && e->enemyAnimator);
            EXPECT_TRUE(e->rb->constraints.freezeRotationX && e->rb->constraints.freezeRotationZ);
            auto* box = z.getComponent<dr::BoxCollider>();
            ASSERT_NE(box, nullptr);
            EXPECT_FALSE(box->isTrigger);
            // The gun aims at the body's middle; the box stands just clear of the ground.
            EXPECT_GE(box->center.get().y - box->size.get().y / 2, 0.0f);
            EXPECT_LE(box->center.get().y - box->size.get().y / 2, 0.2f);
            ASSERT_NE(z.getComponent<dr::AudioSource>(), nullptr);
            EXPECT_TRUE(z.getComponent<dr::AudioSource>()->clip);
        }
        for (const auto& t : g.obsticals) {
            dr::GameObject& o = engine->instantiate(t, dr::Vec3{600, 1, 0});
            auto* ob = o.getComponent<Obsticals>();
            ASSERT_NE(ob, nullptr);
            const int id = ob->obsticalID;
            const bool boom = bool(ob->explostionTemplate);
            reactions.insert(id == 3 ? (boom ? "3 with explosion" : "3 without explosion")
                             : id >= 5 ? "5 and above"
                                       : std::string(boom ? "blast" : "no blast"));
            if (auto* bomb = o.getComponent<RollingBomb>()) {
                EXPECT_GT(bomb->forceAmount, 0.0f);
                EXPECT_NE(o.getComponent<dr::SphereCollider>(), nullptr);
            }
            EXPECT_NE(o.getComponent<dr::Rigidbody>(), nullptr);
        }
        for (const auto& t : g.powerUps) {
            dr::GameObject& o = engine->instantiate(t, dr::Vec3{700, 1, 0});
            types.insert(o.getComponent<PowerUp>()->powerUpType);
            EXPECT_TRUE(o.getComponent<dr::Collider>()->isTrigger);
        }
        dr::GameObject& crate = engine->instantiate(g.crates, dr::Vec3{800, 3, 0});
        EXPECT_TRUE(crate.getComponent<Crates>()->crackedCrateTemplate);
        EXPECT_TRUE(crate.getComponent<Crates>()->coinTemplate);
    }
    EXPECT_EQ(reactions, (std::set<std::string>{"blast", "no blast", "3 with explosion", "3 without explosion", "5 and above"}));
    for (const char* type : {"Ammo", "Health", "Boost"}) EXPECT_GE(types.count(type), 2u) << type;
}

// The road is level across the drum's whole width on every lane, jumps included, and the
// band is wide enough for it: the drum on an outer lane reaches z = 5.8.
TEST_F(RunWorld, TheRoadBandCarriesTheLanesAndTheDrum) {
    standInRoller();
    build(RunLevel::Forest);
    for (int i = 0; i < 7; ++i) {
        dr::GameObject& o = tile(i);
        auto* terrain = o.getComponent<dr::Terrain>();
        const float x0 = o.transform.position().x;
        float highest = 0;
        for (float x = 0; x <= 2000; x += 3.7f) {
            const float h = terrain->sampleHeight(dr::Vec3{x0 + x, 0, 0});
            highest = std::max(highest, h);
            for (float z : {-6.0f, -5.8f, -4.5f, 4.5f, 5.8f, 6.0f})
                ASSERT_NEAR(terrain->sampleHeight(dr::Vec3{x0 + x, 0, z}), h, 1e-4f) << i << " x " << x << " z " << z;
        }
        EXPECT_GT(highest, 2.0f);  // there are jumps
        engine->destroy(o);
        engine->frame(0);
    }
}

// Neighbouring tiles meet without a step beside the road, whichever templates they come from.
TEST_F(RunWorld, TilesMeetAtTheirSeams) {
    standInRoller();
    for (RunLevel level : kLevels) {
        build(level);
        std::vector<std::vector<float>> first, last;
        for (int i = 0; i < 7; ++i) {
            dr::GameObject& o = tile(i);
            const auto& d = *o.getComponent<dr::Terrain>()->terrainData;
            first.push_back(d.getHeights(0, 0, 1, 257));
            last.push_back(d.getHeights(256, 0, 1, 257));
            engine->destroy(o);
            engine->frame(0);
        }
        for (int a = 0; a < 7; ++a)
            for (int b = 0; b < 7; ++b)
                for (int r = 0; r < 257; ++r) {
                    if (r >= 125 && r <= 131) continue;  // the road's last jump may be cut at the end
                    ASSERT_NEAR(last[std::size_t(a)][std::size_t(r)], first[std::size_t(b)][std::size_t(r)], 1e-4f)
                        << a << " then " << b << " row " << r;
                }
    }
}

TEST_F(RunWorld, ShapingANewTileLeavesALiveOneAlone) {
    standInRoller();
    build(RunLevel::Desert);
    engine->random.setSeed(5);
    dr::GameObject& a = tile(2, dr::Vec3{0, 0, -320});
    const auto before = a.getComponent<dr::Terrain>()->terrainData->getHeights(0, 0, 257, 257);
    engine->random.setSeed(6);
    dr::GameObject& b = tile(2, dr::Vec3{2000, 0, -320});
    EXPECT_NE(a.getComponent<dr::Terrain>()->terrainData, b.getComponent<dr::Terrain>()->terrainData);
    EXPECT_EQ(a.getComponent<dr::Terrain>()->terrainData->getHeights(0, 0, 257, 257), before);
    EXPECT_NE(b.getComponent<dr::Terrain>()->terrainData->getHeights(0, 0, 257, 257), before);
}

// A drum at cruise speed strikes each kind of zombie: the zombie is hit (again when the drum
// catches up with a tough one), it stays on the ground, and the drum keeps rolling.
TEST_F(RunWorld, TheDrumKnocksZombiesDownWithoutStopping) {
    for (int kind : {0, 3, 4, 6}) {
        SCOPED_TRACE(kind);
        SetUp();
        dr::GameObject& drum = engine->spawn("MainRoller", [](dr::GameObject& o) {
            o.tag = "Player";
            auto& rb = o.addComponent<dr::Rigidbody>();
            rb.mass = 36;  // the run scene's drum
            rb.drag = 0.25f;
            rb.friction = 0.8f;
            rb.continuousCollision = true;
            rb.constraints.freezeRotationX = rb.constraints.freezeRotationY = rb.constraints.freezePositionZ = true;
            auto& c = o.addComponent<dr::CylinderCollider>();
            c.radius = 1.6f;
            c.height = 2.6f;
            c.direction = 2;
            o.addComponent<MainRoller>().enabled = false;
        }, dr::Vec3{60, 1.6f, 0});
        build(RunLevel::Forest);
        const auto zombies = tile(0).getComponent<Ground>()->enemy;
        engine->spawn("FlatGround", [](dr::GameObject& o) {
            o.tag = "Ground";
            auto& t = o.addComponent<dr::Terrain>();
            t.terrainData->setHeightmapResolution(33);
            t.terrainData->setSize(dr::Vec3{2000, 50, 40});
            o.addComponent<dr::TerrainCollider>();
        }, dr::Vec3{0, 0, -20});
        engine->frame(0);
        dr::Ref<dr::GameObject> zombie = &engine->instantiate(zombies[std::size_t(kind)], dr::Vec3{100, 2, 0});
        auto* rb = drum.getComponent<dr::Rigidbody>();
        engine->frames(5, 0.02);
        rb->setVelocity(dr::Vec3{40, 0, 0});
        rb->setAngularVelocity(dr::Vec3{0, 0, -25});
        float highestDrum = 0, highestZombie = 0;
        int frames = 0;
        for (; frames < 150 && zombie; ++frames) {
            engine->frame(0.02);
            highestDrum = std::max(highestDrum, drum.transform.position().y);
            if (zombie) highestZombie = std::max(highestZombie, zombie->transform.position().y);
        }
        EXPECT_FALSE(zombie) << "still standing after " << frames << " frames";
        EXPECT_GT(rb->velocity().x, 20.0f);
        EXPECT_LT(highestDrum, 2.5f);
        EXPECT_LT(highestZombie, 0.5f);
    }
}

// A bomb within range rolls along the road towards the roller, at a pace it can dodge.
TEST_F(RunWorld, TheRollingBombRollsTowardsTheRoller) {
    standInRoller();
    build(RunLevel::Forest);
    const dr::TemplateRef bombTemplate = tile(0).getComponent<Ground>()->obsticals[4];
    engine->spawn("FlatGround", [](dr::GameObject& o) {
        o.tag = "Ground";
        auto& t = o.addComponent<dr::Terrain>();
        t.terrainData->setHeightmapResolution(33);
        t.terrainData->setSize(dr::Vec3{2000, 50, 40});
        o.addComponent<dr::TerrainCollider>();
    }, dr::Vec3{0, 0, -20});
    dr::GameObject& bomb = engine->instantiate(bombTemplate, dr::Vec3{150, 1.7f, 0});
    ASSERT_NE(bomb.getComponent<RollingBomb>(), nullptr);
    engine->seconds(3);
    const float x = bomb.transform.position().x;
    const float speed = -bomb.getComponent<dr::Rigidbody>()->velocity().x;
    EXPECT_LT(x, 140.0f);
    EXPECT_GT(speed, 4.0f);
    EXPECT_LT(speed, 25.0f);
    EXPECT_NEAR(bomb.transform.position().z, 0.0f, 0.5f);
}

// Both run scenes start, lay tiles ahead, fill them and remove those left behind.
// Places one tile inside a physics step, as the roller's chain does.
class ChainStandIn : public dr::Component {
public:
    dr::TemplateRef tile;
    dr::Ref<dr::GameObject> placed;
    void onPhysicsStep() override {
        if (!placed && tile) placed = &engine().instantiate(tile, dr::Vec3{10000, 0, -320}, dr::kIdentity);
    }
};

// The roadside pieces under a tile's distance-switched parents, as "name x y z", and
// whether each such parent switches every one of its children.
std::multiset<std::string> roadside(const dr::GameObject& tile, bool& everyChildSwitched) {
    std::multiset<std::string> pieces;
    everyChildSwitched = true;
    for (auto* parent : tile.transform.children()) {
        auto* switcher = parent->gameObject().getComponent<GroundChildDeactivator>();
        if (!switcher || parent->gameObject().name != "Roadside") continue;
        everyChildSwitched = everyChildSwitched && switcher->childsCount == int(parent->children().size());
        for (auto* child : parent->children()) {
            const dr::Vec3 p = child->position();
            pieces.insert(child->gameObject().name + " " + std::to_string(p.x) + " " + std::to_string(p.y) + " " +
                          std::to_string(p.z));
        }
    }
    return pieces;
}

// Objects under a tile: its children and theirs.
std::size_t objectsBelow(const dr::GameObject& tile) {
    std::size_t n = 0;
    for (const dr::Transform* child : tile.transform.children()) n += 1 + child->children().size();
    return n;
}

// A tile the chain places in a physics step plants its roadside over the next frames; once
// done it holds the very pieces of a tile made at once, all under their distance switch.
// Pieces are planted only in frames with room: at 60 frames a second those that ran no
// physics step; with a step in every frame, each frame after the wait for one.
TEST_F(RunWorld, ATilePlacedByTheChainGetsItsWholeRoadsideOverTheNextFrames) {
    for (RunLevel level : kLevels) {
        for (double frameTime : {dr::Time::kFixedDelta, 1.0 / 60}) {
            SCOPED_TRACE(std::to_string(int(level)) + " frame " + std::to_string(frameTime));
            SetUp();
            standInRoller(dr::Vec3{30, 1.6f, 0});
            build(level);
            bool switched = false;
            dr::GameObject& atOnce = tile(6);
            const std::multiset<std::string> expected = roadside(atOnce, switched);
            EXPECT_TRUE(switched);
            EXPECT_GT(expected.size(), 40u);
            engine->destroy(atOnce);
            engine->frame(0);

            auto* chain = engine->spawn("Chain", [](dr::GameObject& o) { o.addComponent<ChainStandIn>(); })
                              .getComponent<ChainStandIn>();
            chain->tile = ctx->groundTemplates[6];
            std::size_t planted = 0;
            for (int f = 0; f < 30; ++f) {
                engine->frame(frameTime);
                const std::size_t now = chain->placed ? objectsBelow(*chain->placed) : 0;
                if (planted > 0 && now > planted) {
                    EXPECT_TRUE(engine->time.roomForDeferredWork()) << "pieces planted in a busy frame " << f;
                }
                planted = now;
            }
            ASSERT_TRUE(chain->placed);
            EXPECT_EQ(roadside(*chain->placed, switched), expected);
            EXPECT_TRUE(switched);
        }
    }
}

// Every tile the chain places takes its field ready written, and the stock has that
// template's field again three seconds later (tiles come some fifteen seconds apart),
// whether one frame in six runs no physics step (60 frames a second) or every frame steps
// (30 a second).
TEST_F(RunWorld, TilesTheChainPlacesFindTheirFieldsReadyAndTheStockWritesThemAgainInTime) {
    for (double frameTime : {1.0 / 60, 1.0 / 30}) {
        SCOPED_TRACE(frameTime);
        SetUp();
        standInRoller(dr::Vec3{30, 1.6f, 0});
        build(RunLevel::Forest);
        const auto fillers = engine->allComponents<dr::TerrainStockFiller>();
        ASSERT_EQ(fillers.size(), 1u);
        const std::shared_ptr<dr::TerrainStock> stock = fillers.front()->stock;
        // The start countdown (3.7 s of frozen frames, each with room), then the first second
        // of the run: the first tile of the chain comes far later.
        engine->time.setTimeScale(0);
        for (int f = 0; f < int(3.7 / frameTime); ++f) engine->frame(frameTime);
        engine->time.setTimeScale(1);
        engine->seconds(1, frameTime);
        for (int k = 0; k < 7; ++k) ASSERT_TRUE(stock->ready(k)) << k;

        auto* chain = engine->spawn("Chain", [](dr::GameObject& o) { o.addComponent<ChainStandIn>(); })
                          .getComponent<ChainStandIn>();
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            for (int k = 0; k < 7; ++k) ASSERT_TRUE(stock->ready(k)) << "template " << k << " before the take";
            chain->tile = ctx->groundTemplates[std::size_t(2 * round)];
            for (int f = 0; f < 5 && !chain->placed; ++f) engine->frame(frameTime);
            ASSERT_TRUE(chain->placed);
            EXPECT_FALSE(stock->ready(2 * round)) << "the tile took its template's field";
            chain->tile = nullptr;
            engine->seconds(3, frameTime);
            engine->destroy(*chain->placed);
            engine->frame(frameTime);
        }
    }
}

TEST_F(RunWorld, BothRunScenesRollAlongTheChain) {
    const auto dir = std::filesystem::path(testing::TempDir()) / ("drumroll_world_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const char* scene : {"InfiniteRoll", "InfiniteRoll01"}) {
        SCOPED_TRACE(scene);
        SetUp();
        engine->persistentDataPath = dir.string();
        engine->setBuildList(gameBuildList());
        engine->loadSceneNow(scene);
        engine->frame(0);
        ASSERT_TRUE(PlayerData::Instance(*engine));
        PlayerData::Instance(*engine)->activateTutorial = false;
        PlayerData::Instance(*engine)->mainoRollerLevel = 15;  // a long-lived drum
        dr::GameObject* first = engine->findWithTag("Ground");
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->transform.position(), (dr::Vec3{0, 0, -320}));
        auto* roller = engine->findComponent<MainRoller>("MainRoller");
        ASSERT_NE(roller, nullptr);
        engine->seconds(30);
        EXPECT_GT(roller->transform().position().x, 450.0f);
        EXPECT_EQ(engine->findAllWithTag("Ground").size(), 2u);
        EXPECT_GT(engine->findAllWithTag("Enemy").size(), 10u);
        // No component threw: the engine reports those as errors.
        for (const auto& entry : engine->log.entries())
            EXPECT_NE(entry.level, dr::LogLevel::Error) << entry.text;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
