#pragma once
// The shapes of the run's ground tiles: hills either side of a level road corridor, one
// shared hill profile at both ends of every tile so that neighbours meet without a step,
// and on some templates a basin beside the road for a pool.
//
// Heights are normalised (0 to 1 of the tile's height scale) on a square grid of samples,
// row r across z, column c along x, at [r * samples + c].
#include <vector>

namespace dr::art {

// Where a tile's height samples lie.
struct TileGrid {
    int samples;   // per side
    float length;  // along x, from the tile's corner
    float zStart;  // world z of the first row
    float width;   // across z
};

// The hills of one level.
struct HillLook {
    float flatHalfWidth;  // level ground either side of the road's middle
    float riseEnd;        // the hills reach their full height this far from the middle
    float seamBlend;      // over this much of each end every tile shares one profile
    float height;         // share of the height scale the hills reach
};

// A basin beside the road: its middle (tile-local x, world z) and half sizes.
struct Basin {
    float x, z;
    float rx, rz;
};

// Normalised hill height of template `templateIndex` at tile-local x, world z.
float hillHeight(const HillLook& look, int templateIndex, float tileLength, float x, float z);

// The whole height field of a template; with a basin, the ground sinks to 0 inside it and
// rises back over half its size again around it.
std::vector<float> tileHeights(const TileGrid& grid, const HillLook& look, int templateIndex, const Basin* basin);

// Height in world units at tile-local x, world z, between the samples (clamped to the tile).
float sampleHeight(const TileGrid& grid, const std::vector<float>& heights, float heightScale, float x, float z);

}  // namespace dr::art
