// The contact algorithm's cheap paths against the terrain: the pick of a box's lowest
// corners, the surface reader that keeps a cell's normals, and the contacts a box gets where
// cells of different slopes meet under it.
#include "physics/physics_fixture.hpp"
#include "platform/physics/lowest_first.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>

using namespace drtest;

namespace {

// Calls `check` with every list of N values whose order has a different pattern of ties:
// each value is a rank 0..m-1 and every rank up to the highest is used.
template <int N, class F>
void everyTiePattern(F&& check) {
    float v[N];
    int uses[N] = {};
    auto fill = [&](auto&& self, int at, int top) -> void {
        if (at == N) {
            check(v);
            return;
        }
        for (int rank = 0; rank < N; ++rank) {
            // Ranks skipped below the highest must still be filled by the positions left.
            int missing = 0;
            const int newTop = std::max(top, rank);
            ++uses[rank];
            for (int r = 0; r <= newTop; ++r) missing += uses[r] == 0 ? 1 : 0;
            if (missing <= N - at - 1) {
                v[at] = float(rank);
                self(self, at + 1, newTop);
            }
            --uses[rank];
        }
    };
    fill(fill, 0, -1);
}

template <int K, int N>
void expectSamePickAsPartialSort(const float (&v)[N], long& cases, int& wrong) {
    int mine[N];
    dr::physics::lowestFirst<K>(v, mine);
    int theirs[N];
    for (int i = 0; i < N; ++i) theirs[i] = i;
    std::partial_sort(theirs, theirs + K, theirs + N, [&](int a, int b) { return v[a] < v[b]; });
    ++cases;
    if (!std::equal(mine, mine + K, theirs) && wrong++ < 5) {
        std::string values;
        for (float x : v) values += std::to_string(x) + " ";
        ADD_FAILURE() << "K=" << K << " N=" << N << " values " << values;
    }
}

template <int K, int N>
void pickMatchesPartialSortForEveryTieAndNaN() {
    SCOPED_TRACE("K=" + std::to_string(K) + " N=" + std::to_string(N));
    long cases = 0;
    int wrong = 0;
    everyTiePattern<N>([&](const float (&v)[N]) { expectSamePickAsPartialSort<K>(v, cases, wrong); });
    // NaN compares false both ways, which is no order at all: the same comparisons in the
    // same order still give the same pick.
    const float some[] = {0, 1, 2, std::nanf("")};
    float v[N];
    for (long code = 0, all = 1L << (2 * N); code < all; ++code) {
        for (int i = 0; i < N; ++i) v[i] = some[(code >> (2 * i)) & 3];
        expectSamePickAsPartialSort<K>(v, cases, wrong);
    }
    EXPECT_EQ(wrong, 0) << "of " << cases;
    // Every order with ties of N values, and the NaN mixes, were tried.
    const long orders[] = {1, 1, 3, 13, 75, 541, 4683, 47293, 545835};
    EXPECT_EQ(cases, orders[N] + (1L << (2 * N)));
}

bool sameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }
bool sameBits(Vec3 a, Vec3 b) { return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z); }

// A small field whose cells all slope differently: 9 x 9 samples over 40 x 40, 30 high.
dr::TerrainData rumpledField() {
    dr::TerrainData d;
    d.setHeightmapResolution(9);
    d.setSize({40, 30, 40});
    std::vector<float> h(81);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(0, 1);
    for (float& x : h) x = u(rng);
    d.setHeights(0, 0, 9, 9, h);
    return d;
}

}  // namespace

TEST(LowestFirst, PicksWhatPartialSortPicksForEveryTieAndNaN) {
    pickMatchesPartialSortForEveryTieAndNaN<4, 8>();  // a box's corners
    pickMatchesPartialSortForEveryTieAndNaN<1, 8>();
    pickMatchesPartialSortForEveryTieAndNaN<3, 7>();  // an odd heap
    pickMatchesPartialSortForEveryTieAndNaN<6, 6>();  // a whole sort
}

TEST(TerrainSurfaceReader, EveryReadIsBitForBitTheFieldsOwn) {
    const dr::TerrainData d = rumpledField();
    const float nan = std::nanf("");
    // Runs of reads in the order a body's points come: the reader keeps the cell of the one
    // before, so each run goes back and forth between triangles and cells.
    struct Case {
        const char* what;
        std::vector<dr::Vec2> points;
    };
    const std::vector<Case> cases = {
        {"both triangles of one cell, then back", {{6, 6}, {9.5f, 9}, {5.5f, 5.1f}, {9.9f, 9.9f}, {6, 6}}},
        {"on the diagonal and either side of it", {{7.5f, 7.5f}, {7.49f, 7.5f}, {7.51f, 7.5f}, {5, 10}, {10, 5}}},
        {"over a cell edge in x, and back", {{9.99f, 12}, {10, 12}, {10.01f, 12}, {9.99f, 12}}},
        {"over a cell edge in z, and a corner", {{22, 19.99f}, {22, 20}, {22, 20.01f}, {20, 20}, {19.999f, 19.999f}}},
        {"the same column, the next row", {{2, 3}, {2, 8}, {2, 3}}},
        {"the same row, the next column", {{3, 2}, {8, 2}, {3, 2}}},
        {"the field's far edges and corners", {{40, 40}, {39.99f, 40}, {40, 0}, {0, 40}, {0, 0}}},
        {"off the field: clamped to its edge", {{-3, 12}, {45, 12}, {12, -1e9f}, {1e9f, 1e9f}, {-3, 12}}},
        {"points that are not numbers", {{nan, 12}, {12, nan}, {nan, nan}, {12, 12}}},
    };
    for (const Case& c : cases) {
        dr::TerrainData::SurfaceReader reader(d);
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            const dr::Vec2 p = c.points[i];
            Vec3 want, got;
            const float wantHeight = d.interpolatedHeight(p.x, p.y, want);
            // Alternate the two reads so each one follows the other kind too.
            if (i % 2 == 0) {
                EXPECT_TRUE(sameBits(reader.normal(p.x, p.y), d.interpolatedNormal(p.x, p.y))) << c.what << " #" << i;
                EXPECT_TRUE(sameBits(reader.height(p.x, p.y, got), wantHeight)) << c.what << " #" << i;
            } else {
                EXPECT_TRUE(sameBits(reader.height(p.x, p.y, got), wantHeight)) << c.what << " #" << i;
                EXPECT_TRUE(sameBits(reader.normal(p.x, p.y), d.interpolatedNormal(p.x, p.y))) << c.what << " #" << i;
            }
            EXPECT_TRUE(sameBits(got, want)) << c.what << " #" << i;
            EXPECT_TRUE(sameBits(d.interpolatedNormal(p.x, p.y), want)) << c.what << " #" << i;
        }
    }
    // A walk of small steps, as the corners of tumbling boxes give them.
    dr::TerrainData::SurfaceReader reader(d);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> step(-2.5f, 2.5f);
    dr::Vec2 p{20, 20};
    int wrong = 0;
    for (int i = 0; i < 4000; ++i) {
        p = glm::clamp(p + dr::Vec2{step(rng), step(rng)}, dr::Vec2{-1}, dr::Vec2{41});
        Vec3 want, got;
        const float h = d.interpolatedHeight(p.x, p.y, want);
        if (!sameBits(reader.height(p.x, p.y, got), h) || !sameBits(got, want)) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
}

TEST(TerrainSurfaceReader, AKeptCellIsUsedAgainOnlyForTheSameFieldAsItIs) {
    // A body's reader keeps its cell from one step to the next. Between two steps its field
    // may be reshaped, resized or refilled, or the body may touch another field, or the
    // field may be gone and a new one made in its place: each read must still be the
    // field's own.
    struct Case {
        const char* what;
        std::function<void(std::optional<dr::TerrainData>&)> between;
    };
    const std::vector<Case> cases = {
        {"nothing changed", [](auto&) {}},
        {"a corner of the cell raised", [](auto& d) { d->setHeights(2, 2, 1, 1, {0.95f}); }},
        {"the cell edited in place", [](auto& d) {
             d->heightsForEditing()[2 * 9 + 3] = 0.01f;
             d->heightsEdited(2, 2);
         }},
        {"the field made steeper", [](auto& d) { d->setSize({40, 90, 40}); }},
        {"the field made longer", [](auto& d) { d->setSize({80, 30, 40}); }},
        {"the field refilled row by row", [](auto& d) {
             std::vector<float> rows(9 * 9, 0.5f);
             rows[2 * 9 + 2] = 0.1f;
             d->reshapeUnwritten(9);
             d->setHeightRows(0, 9, rows.data());
         }},
        {"a new field in the old one's place", [](auto& d) {
             d.reset();
             d.emplace();
             d->setHeightmapResolution(9);
             d->setSize({40, 30, 40});
             std::vector<float> h(81, 0.2f);
             h[2 * 9 + 3] = 0.9f;
             d->setHeights(0, 0, 9, 9, h);
         }},
    };
    for (const Case& c : cases) {
        std::optional<dr::TerrainData> d(rumpledField());
        dr::TerrainData::KeptCell kept;
        const dr::Vec2 points[] = {{12, 12}, {14.5f, 14}, {12.2f, 12.1f}};
        for (int round = 0; round < 2; ++round) {
            if (round == 1) c.between(d);
            dr::TerrainData::SurfaceReader reader(*d, kept);
            for (const dr::Vec2& p : points) {
                Vec3 want, got;
                const float h = d->interpolatedHeight(p.x, p.y, want);
                EXPECT_TRUE(sameBits(reader.height(p.x, p.y, got), h)) << c.what << " round " << round;
                EXPECT_TRUE(sameBits(got, want)) << c.what << " round " << round;
                EXPECT_TRUE(sameBits(reader.normal(p.x, p.y), want)) << c.what << " round " << round;
            }
        }
    }
    // Two fields read in turn with one kept cell.
    const dr::TerrainData a = rumpledField();
    dr::TerrainData b = rumpledField();
    b.setSize({40, 5, 40});
    dr::TerrainData::KeptCell kept;
    for (int i = 0; i < 6; ++i) {
        const dr::TerrainData& d = i % 2 ? b : a;
        dr::TerrainData::SurfaceReader reader(d, kept);
        EXPECT_TRUE(sameBits(reader.normal(12, 12), d.interpolatedNormal(12, 12))) << i;
    }
}

TEST(TerrainContact, EachBoxCornerMeetsTheSlopeOfTheCellUnderIt) {
    // A ridge along z at x = 20: the cells west of it rise steeply to it, the cells east of it
    // fall gently. A box sitting across the ridge has corners over cells of both slopes (and
    // boxes near a cell edge in z have corners over two rows): each corner's contact must
    // push along the normal of the triangle under that corner, not along one kept from
    // another cell.
    struct Case {
        const char* what;
        Vec3 at;     // box centre, tile-local x and z
        Vec3 size;
    };
    const std::vector<Case> cases = {
        {"across the ridge", {20, 0, 13}, {3, 1, 1}},
        {"across the ridge and a row edge", {20, 0, 15}, {3, 1, 3}},
        {"inside one steep cell", {17.5f, 0, 12.5f}, {1, 1, 1}},
        {"over four cells", {15, 0, 15}, {4, 1, 4}},
    };
    for (const Case& c : cases) {
        dr::Engine e;
        auto ridge = [](float x, float) { return x <= 20 ? 2 + 0.9f * x : 20 - 0.2f * (x - 20); };
        auto& tile = terrainTile(e, "Tile", {0, 0, 0}, {40, 30, 40}, ridge, 9);
        const dr::TerrainData& d = *tile.getComponent<dr::Terrain>()->terrainData;
        // Corners just touching: the box sits on the highest point under it.
        float top = 0;
        for (float dx : {-0.5f, 0.5f})
            for (float dz : {-0.5f, 0.5f})
                top = std::max(top, d.interpolatedHeight(c.at.x + dx * c.size.x, c.at.z + dz * c.size.z));
        auto& box = e.spawn("Box", [&](dr::GameObject& o) {
            auto& rb = o.addComponent<dr::Rigidbody>();
            rb.useGravity = false;
            o.addComponent<dr::BoxCollider>().size = c.size;
            o.addComponent<ContactLog>();
        }, Vec3{c.at.x, top + c.size.y / 2 + 0.005f, c.at.z});
        steps(e, 1);
        const auto& log = *box.getComponent<ContactLog>();
        ASSERT_EQ(log.count("enter Tile"), 1) << c.what;
        const auto& points = log.lastCollision.contacts;
        ASSERT_FALSE(points.empty()) << c.what;
        for (const dr::ContactPoint& p : points) {
            const Vec3 surface = d.interpolatedNormal(p.point.x, p.point.z);
            EXPECT_NEAR(glm::dot(p.normal, surface), 1, 1e-5f)
                << c.what << " at " << p.point.x << ", " << p.point.z << ": normal " << p.normal.x << " "
                << p.normal.y << " " << p.normal.z << " against " << surface.x << " " << surface.y << " " << surface.z;
        }
    }
}
