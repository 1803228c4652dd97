/*
 * Fills a road tile by walking along its x axis in random steps and drawing a lane for each stop.
 * The four spawners run side by side as sequences: each waits, picks its start offset and step
 * range, then yields a frame between objects so the work is spread out. After the start phase the
 * waits stagger them: power-ups at 0.2 game seconds, crates at 4, obstacles at 7, enemies at 10.
 * They share the tile's terrain for heights and the roller's run clock for the phase.
 */
#include "world/ground.hpp"

#include "vehicle/main_roller.hpp"

namespace {

constexpr float kStartPhaseEnd = 7;    // seconds of run time that count as the start phase
constexpr float kTileEnd = 1980;       // spawners stop before this tile-local x
constexpr const char* kPromoScene = "Promo";

enum class TileClass { Bare, Easy, Medium, Hard };

TileClass classOf(int groundID) {
    if (groundID < 0) return TileClass::Bare;
    if (groundID <= 2) return TileClass::Easy;
    if (groundID <= 4) return TileClass::Medium;
    return TileClass::Hard;
}

std::vector<float> roadLanes() { return {-4.5f, 0.0f, 4.5f}; }

}  // namespace

void Ground::onStart() {
    // At the tile's start-up, not its instantiation: by then the road builder before it on
    // the tile has shaped the jump sections the spawners place content on.
    dr::Engine& e = engine();
    // The roller's script and the terrain are looked up before the spawners start, because each
    // spawner begins by reading the run clock and later needs the terrain for its heights.
    if (dr::GameObject* roller = e.find("MainRoller")) {
        mainRoller = roller;
        mainRollerScript = roller->getComponent<MainRoller>();
    }
    groundTerrain = gameObject().getComponent<dr::Terrain>();
    const bool promo = e.activeSceneName() == kPromoScene;
    if (!promo) startSequence(CratesCreating());
    startSequence(EnemyCreating());
    startSequence(ObsticalseCreating());
    if (!promo) startSequence(PowerUpsCreating());
}

void Ground::onFrame() {}

bool Ground::inStartPhase() const {
    // Without a roller there is no run clock: the tile counts as made at the run's start.
    const float sceneTime = mainRollerScript ? mainRollerScript->sceneTime : 0.0f;
    return sceneTime <= kStartPhaseEnd;
}

// x is local to the tile and gets the tile's position added, while z is already a world lane.
// Without a terrain the height is 0, so objects are still placed.
float Ground::terrainHeight(float x, float z) const {
    if (!groundTerrain) return 0;
    const dr::Vec3 t = transform().position();
    return groundTerrain->sampleHeight(dr::Vec3{t.x + x, 0, z});
}

void Ground::placeOnTerrain(const dr::TemplateRef& t, float x, float z, float offset) {
    const float h = terrainHeight(x, z);
    if (!t) return;
    engine().instantiate(t, dr::Vec3{transform().position().x + x, h + offset, z});
}

// Draws index 0, 1 or 2, so the list must hold at least three entries. A lane listed twice, as in
// the promo list, comes up twice as often.
float Ground::laneOf(const std::vector<float>& zLocationIndex) {
    return zLocationIndex[std::size_t(engine().random.range(0, 3))];
}

dr::Sequence Ground::CratesCreating() {
    if (inStartPhase())
        co_await dr::waitRealSeconds(0.2);
    else
        co_await dr::waitGameSeconds(4);
    dr::Random& random = engine().random;

    if (groundID < 0) {
        // Bare tile: single loose crates, the same start in both phases.
        std::vector<float> zLocationIndex = roadLanes();
        float x = 180;
        do {
            const float z = laneOf(zLocationIndex);
            placeOnTerrain(crates, x, z, 2);
            x += float(random.range(70, 100));
            co_await dr::endOfFrame();
        } while (x < kTileEnd);
    }
    if (groundID < 0) co_return;

    std::vector<float> zLocationIndex = roadLanes();
    // The phase is asked again after the wait, so the clock's present value sets the start offset,
    // not the value that chose the wait.
    float x = inStartPhase() ? 300.0f : 70.0f;
    while (x < kTileEnd) {
        const float z = laneOf(zLocationIndex);
        const float h = terrainHeight(x, z);
        // A stack of one to five crates: each further crate needs a fresh draw above its offset.
        float stackOffset = 1.2f;
        // The draw is 2 to 6, so the first crate at 1.2 is certain and each stack yields at least
        // one frame. The second at 2.3 needs a 3 or more, the fifth at 5.6 needs a 6, and a sixth
        // at 6.7 cannot pass.
        while (stackOffset < float(random.range(2, 7))) {
            if (crates) engine().instantiate(crates, dr::Vec3{transform().position().x + x, h + stackOffset, z});
            co_await dr::endOfFrame();
            stackOffset += 1.1f;
        }
        x += float(random.range(70, 100));
    }
}

dr::Sequence Ground::EnemyCreating() {
    if (inStartPhase())
        co_await dr::waitRealSeconds(0.2);
    else
        co_await dr::waitGameSeconds(10);
    const TileClass tile = classOf(groundID);
    if (tile == TileClass::Bare) co_return;

    struct Walk {
        int stepMin, stepMax, kinds;
    };
    // kinds is the exclusive upper bound of the template draw: easy tiles use entries 0 to 3, the
    // others 0 to 6. Harder tiles also take shorter steps.
    const Walk walk = tile == TileClass::Easy     ? Walk{100, 120, 4}
                      : tile == TileClass::Medium ? Walk{90, 110, 7}
                                                  : Walk{80, 100, 7};
    dr::Random& random = engine().random;
    std::vector<float> zLocationIndex = roadLanes();
    float x = inStartPhase() ? 160.0f : 50.0f;
    do {
        const float z = laneOf(zLocationIndex);
        enemyID = random.range(0, walk.kinds);
        // An index beyond the list creates nothing, but x still advances, so a short list leaves
        // gaps instead of stopping the walk.
        if (std::size_t(enemyID) < enemy.size()) placeOnTerrain(enemy[std::size_t(enemyID)], x, z, 2);
        x += float(random.range(walk.stepMin, walk.stepMax));
        co_await dr::endOfFrame();
    } while (x < kTileEnd);
}

dr::Sequence Ground::ObsticalseCreating() {
    if (inStartPhase())
        co_await dr::waitRealSeconds(0.2);
    else
        co_await dr::waitGameSeconds(7);
    const TileClass tile = classOf(groundID);
    if (tile == TileClass::Bare) co_return;

    struct Walk {
        float startOffset;
        int stepMin, stepMax, kinds;
    };
    // After the start phase an easy tile gets 20 to 25 stops (from 20 in steps of 80 to 99), a
    // hard one 33 to 49 (from 50 in steps of 40 to 59).
    const Walk walk = tile == TileClass::Easy     ? Walk{20, 80, 100, 3}
                      : tile == TileClass::Medium ? Walk{10, 60, 80, 5}
                                                  : Walk{50, 40, 60, 6};
    dr::Random& random = engine().random;
    // Promotional filming keeps the middle lane free for the camera run.
    std::vector<float> zLocationIndex =
        engine().activeSceneName() == kPromoScene ? std::vector<float>{-4.5f, 4.5f, 4.5f} : roadLanes();
    float x = inStartPhase() ? 250.0f : walk.startOffset;
    do {
        const float z = laneOf(zLocationIndex);
        const int index = random.range(0, walk.kinds);
        if (std::size_t(index) < obsticals.size()) placeOnTerrain(obsticals[std::size_t(index)], x, z, 0.5f);
        x += float(random.range(walk.stepMin, walk.stepMax));
        co_await dr::endOfFrame();
    } while (x < kTileEnd);
}

dr::Sequence Ground::PowerUpsCreating() {
    if (inStartPhase())
        co_await dr::waitRealSeconds(0.1);
    else
        co_await dr::waitGameSeconds(0.2);
    if (classOf(groundID) == TileClass::Bare) co_return;

    dr::Random& random = engine().random;
    std::vector<float> zLocationIndex = roadLanes();
    // Steps of 400 to 599 give four or five stops from 100, but only three or four from 700.
    float x = inStartPhase() ? 700.0f : 100.0f;
    do {
        const float z = laneOf(zLocationIndex);
        const int index = random.range(0, 5);
        if (std::size_t(index) < powerUps.size()) placeOnTerrain(powerUps[std::size_t(index)], x, z, 0.6f);
        x += float(random.range(400, 600));
        co_await dr::endOfFrame();
    } while (x < kTileEnd);
}
