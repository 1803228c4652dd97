#pragma once
// Terrain: a height field with painted texture layers, and neighbour links.
//
// The height field is resolution x resolution samples addressed [row, column]: the row
// runs along z (row 0 at the minimum-z edge), the column along x. Heights are normalised
// 0..1 of the height scale. The terrain's object sits at its minimum-x, minimum-z corner.
#include "platform/object.hpp"
#include "platform/render.hpp"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace dr {

namespace detail {
// Gives a field's storage its size without writing it: a new tile's field is written a few
// rows at a time, so its memory is first touched then, not all at once.
template <class T>
struct UnwrittenAllocator {
    using value_type = T;
    UnwrittenAllocator() = default;
    template <class U>
    UnwrittenAllocator(const UnwrittenAllocator<U>&) {}
    T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
    void deallocate(T* p, std::size_t n) { std::allocator<T>{}.deallocate(p, n); }
    template <class U>
    void construct(U* p) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <class U>
    bool operator==(const UnwrittenAllocator<U>&) const { return true; }
};
}  // namespace detail

struct TerrainLayer {
    std::shared_ptr<Texture> texture;
    Vec2 tileSize{10, 10};  // world units one texture repeat covers
};

class TerrainData {
public:
    TerrainData();
    // A field with no storage yet, for `reshapeUnwritten` and `reshapePaintUnwritten` (or
    // `sharePaint`).
    struct Unwritten {};
    explicit TerrainData(Unwritten);

    // Set the resolution, or the paint's size and its layers, without writing the samples:
    // the field is then filled a few rows at a time with setHeightRows and setAlphamapRows,
    // and every row must be written before anything reads the data. Storage of the same
    // sizes is kept, so refilling a field touches no fresh memory.
    void reshapeUnwritten(int samples);
    void reshapePaintUnwritten(int alphaWidth, int alphaHeight, std::vector<TerrainLayer> layers);
    // Paints with weights shared with other terrains (the tiles of one template) instead of
    // a copy: [(row * alphaWidth + column) * layers + layer], kept as given, so they must hold
    // no NaN and must not change. The first change of this terrain's paint makes it its own.
    // Too few weights: the paint is written as setAlphamaps would.
    void sharePaint(int alphaWidth, int alphaHeight, std::vector<TerrainLayer> layers,
                    std::shared_ptr<const std::vector<float>> weights);
    bool sharesPaint() const { return sharedAlphas != nullptr; }
    // Whole rows: `rows` rows from `firstRow` on, row-major, resolution values a row for the
    // heights (kept in 0..1), alphamapWidth x layers a row for the paint. Rows outside the
    // field are skipped.
    void setHeightRows(int firstRow, int rows, const float* values);
    void setAlphamapRows(int firstRow, int rows, const float* values);

    int heightmapResolution() const { return resolution; }
    // Resizes the field (all heights 0).
    void setHeightmapResolution(int samples);
    // x length, height scale, z width.
    Vec3 size() const { return terrainSize; }
    void setSize(Vec3 s);

    // Normalised heights of a rectangle, h rows by w columns, row-major: [r * w + c] is
    // sample (row yBase + r, column xBase + c).
    std::vector<float> getHeights(int xBase, int yBase, int w, int h) const;
    void setHeights(int xBase, int yBase, int w, int h, const std::vector<float>& values);
    // The field itself, row-major [row * resolution + column], to shape in place; then
    // `heightsEdited` with the rows written, which keeps them in 0..1 and counts the change.
    float* heightsForEditing() { return heights.data(); }
    void heightsEdited(int firstRow, int lastRow);
    float normalizedHeight(int column, int row) const;
    // Height in world units at sample (x = column, y = row).
    float getHeight(int x, int y) const;
    // Interpolated height in world units at a point given in terrain-local x, z.
    float interpolatedHeight(float localX, float localZ) const;
    // Upward unit normal of the surface there (each grid cell is two flat triangles).
    Vec3 interpolatedNormal(float localX, float localZ) const;
    // Both at once: the height, with the normal written to `normal`.
    float interpolatedHeight(float localX, float localZ, Vec3& normal) const;

    // Many reads in a row, as a body's contact points make in one step: the field's sizes
    // are read once, and the last cell's triangle normals are kept, so points over the same
    // cell cost only their own interpolation. Each read gives exactly what the calls above
    // give. Valid while the field keeps its heights, size and resolution.
    class SurfaceReader;
    // The cell a reader kept, held by its caller from one reader to the next (a body
    // touching the terrain step after step): used again only for the same field in the same
    // height version.
    struct KeptCell {
        const TerrainData* field = nullptr;
        unsigned version = 0;
        int c = -1, r = -1;
        bool known[2] = {false, false};  // lower, upper triangle
        Vec3 normals[2];
    };

    int alphamapWidth() const { return alphaW; }
    int alphamapHeight() const { return alphaH; }
    int alphamapLayers() const { return int(layers.size()); }
    void setAlphamapResolution(int width, int height);
    // Weights [r * w * L + c * L + layer] for a rectangle of h rows by w columns.
    std::vector<float> getAlphamaps(int x, int y, int w, int h) const;
    void setAlphamaps(int x, int y, int w, int h, const std::vector<float>& values);
    float alpha(int row, int column, int layer) const;

    std::vector<TerrainLayer> layers;
    void setLayers(std::vector<TerrainLayer> l);

    // Changes with every change, so colliders and drawing know when to rebuild. A height
    // version is given out once in the whole process: it names one state of one field's
    // heights, size and resolution, and no other field ever has it.
    unsigned heightVersion() const { return heightsVersion; }
    unsigned alphaVersion() const { return alphasVersion; }

    // All heights, row-major [row * resolution + column], for the collider and the renderer.
    // Valid until the resolution changes (the version changes with it).
    const float* heightData() const { return heights.data(); }

private:
    // The cell under a local point and the point's place in it. Each cell is two triangles
    // split from (column, row + 1) to (column + 1, row), as the collider has them.
    struct Cell {
        int c = 0, r = 0;
        float fu = 0, fv = 0;
        float h00 = 0, h10 = 0, h01 = 0, h11 = 0;  // world units; h10 is one column on
        bool upper() const { return fu + fv > 1; }
        // The height on the cell's triangle under the point.
        float height() const {
            if (!upper()) return h00 + fu * (h10 - h00) + fv * (h01 - h00);
            return h11 + (1 - fu) * (h01 - h11) + (1 - fv) * (h10 - h11);
        }
        // The upward unit normal of that triangle, for samples dx apart along x, dz along z.
        Vec3 normal(float dx, float dz) const {
            const float slopeX = upper() ? h11 - h01 : h10 - h00;
            const float slopeZ = upper() ? h11 - h10 : h01 - h00;
            return glm::normalize(Vec3{-slopeX / dx, 1, -slopeZ / dz});
        }
    };
    Cell cellAt(float localX, float localZ) const { return cellIn(heights.data(), resolution, terrainSize, localX, localZ); }
    static Cell cellIn(const float* heights, int resolution, Vec3 size, float localX, float localZ);

    using Samples = std::vector<float, detail::UnwrittenAllocator<float>>;
    int resolution = 257;
    Vec3 terrainSize{2000, 100, 2000};
    Samples heights;
    int alphaW = 0, alphaH = 0;
    Samples alphas;
    std::shared_ptr<const std::vector<float>> sharedAlphas;  // the paint, while shared
    const float* paint() const { return sharedAlphas ? sharedAlphas->data() : alphas.data(); }
    void ownPaint();
    static unsigned freshHeightVersion();
    unsigned heightsVersion = freshHeightVersion(), alphasVersion = 1;
};

inline TerrainData::Cell TerrainData::cellIn(const float* heights, int resolution, Vec3 size, float localX,
                                              float localZ) {
    const float last = float(resolution - 1);
    const float u = std::clamp(localX / size.x * last, 0.0f, last);
    const float v = std::clamp(localZ / size.z * last, 0.0f, last);
    Cell cell;
    // Clamped both ways: a point that is not a number must still read inside the field.
    cell.c = std::clamp(int(u), 0, resolution - 2);
    cell.r = std::clamp(int(v), 0, resolution - 2);
    cell.fu = u - float(cell.c);
    cell.fv = v - float(cell.r);
    // The cell's corners are inside the field: read them straight.
    const float* row0 = heights + std::size_t(cell.r) * std::size_t(resolution) + std::size_t(cell.c);
    const float* row1 = row0 + resolution;
    cell.h00 = row0[0] * size.y;
    cell.h10 = row0[1] * size.y;
    cell.h01 = row1[0] * size.y;
    cell.h11 = row1[1] * size.y;
    return cell;
}

class TerrainData::SurfaceReader {
public:
    explicit SurfaceReader(const TerrainData& d) : SurfaceReader(d, own) {}
    // Keeping its cell in `kept`, which it takes over when it is of this field as it is now.
    SurfaceReader(const TerrainData& d, KeptCell& kept)
        : heights(d.heights.data()), resolution(d.resolution), size(d.terrainSize),
          dx(d.terrainSize.x / float(d.resolution - 1)), dz(d.terrainSize.z / float(d.resolution - 1)), cell(kept) {
        if (kept.field != &d || kept.version != d.heightsVersion) {
            kept = KeptCell{};
            kept.field = &d;
            kept.version = d.heightsVersion;
        }
    }
    SurfaceReader(const SurfaceReader&) = delete;
    SurfaceReader& operator=(const SurfaceReader&) = delete;

    // interpolatedHeight(localX, localZ, normal)
    float height(float localX, float localZ, Vec3& normal) {
        const Cell k = TerrainData::cellIn(heights, resolution, size, localX, localZ);
        normal = normalOf(k);
        return k.height();
    }
    // interpolatedNormal(localX, localZ)
    Vec3 normal(float localX, float localZ) { return normalOf(TerrainData::cellIn(heights, resolution, size, localX, localZ)); }

private:
    Vec3 normalOf(const Cell& k) {
        if (k.c != cell.c || k.r != cell.r) {
            cell.c = k.c;
            cell.r = k.r;
            cell.known[0] = cell.known[1] = false;
        }
        const int t = k.upper() ? 1 : 0;
        if (!cell.known[t]) {
            cell.normals[t] = k.normal(dx, dz);
            cell.known[t] = true;
        }
        return cell.normals[t];
    }

    const float* heights;
    int resolution;
    Vec3 size;
    float dx, dz;
    KeptCell own;     // when the caller keeps none
    KeptCell& cell;   // the cell whose normals are kept
};

class Terrain : public Component {
public:
    Terrain() = default;
    // With its data from the start (a tile's prepared field), not a blank one replaced.
    explicit Terrain(std::shared_ptr<TerrainData> data) : terrainData(std::move(data)) {}

    // Each tile has its own data: shaping a new tile never reshapes a live one.
    std::shared_ptr<TerrainData> terrainData = std::make_shared<TerrainData>();

    // Height above the terrain's base at a world (x, z) point; 0 outside the terrain.
    float sampleHeight(Vec3 worldPosition) const;
    Vec3 getPosition() const { return transform().position(); }

    bool allowAutoConnect = false;
    // Neighbours on the four sides: left (-x), top (+z), right (+x), bottom (-z).
    void setNeighbors(Terrain* left, Terrain* top, Terrain* right, Terrain* bottom);
    Ref<Terrain> leftNeighbor, topNeighbor, rightNeighbor, bottomNeighbor;

    // Tells the collider and the renderer that the heights changed.
    void heightsChanged();

    void onCreate() override;
    void onDestroy() override;
};

// The scene's active terrain: the first active terrain, or none.
Terrain* activeTerrain(Engine& e);

}  // namespace dr
