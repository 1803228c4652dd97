#pragma once
// The game's art, made in code: meshes, textures and synthesized sounds by name.
//
// Everything is built on first request and kept for the life of the process (one cache,
// main thread only). An unknown name never fails: it gets a loud stand-in (a magenta cube,
// a magenta checker, a short blip) so a typo shows on screen instead of crashing.
//
// Frames and sizes, in world units (+y up):
// - the drum parts ("outerTyreMesh..", "anchorsMesh..", "rotatingEdgesMesh..") are centred
//   on the drum's axis, which is the z axis; the drum has radius 1.6 and width 2.6;
// - "gun" and "bullet" point along +z; "booster" exhausts along -x (the drum drives +x);
//   "boosterHolder" is centred on the drum's axis and reaches back to the booster;
// - things that stand on the ground (zombies, obstacles, scenery) have their origin on the
//   ground under their middle; things that float, tumble or roll (crates, bombs, coins,
//   power-ups, bullets) and the primitives ("cube", "sphere", "quad") are centred on it;
// - "quad" is the unit square in xy facing +z; "skyDome" is a unit sphere seen from inside.
#include "platform/media.hpp"
#include "platform/render.hpp"

#include <memory>
#include <string>
#include <vector>

namespace dr::art {

std::shared_ptr<Mesh> mesh(const std::string& name);
std::shared_ptr<Texture> texture(const std::string& name);
std::shared_ptr<AudioClip> sound(const std::string& name);

// The same art built anew on every call, bypassing the cache (tests and preview tools);
// nullptr for an unknown name. An alias ("marebel01") still answers with its original.
std::shared_ptr<Mesh> makeMesh(const std::string& name);
std::shared_ptr<Texture> makeTexture(const std::string& name);
std::shared_ptr<AudioClip> makeSound(const std::string& name);

// Every name the library knows (aliases included), sorted.
std::vector<std::string> meshNames();
std::vector<std::string> textureNames();
std::vector<std::string> soundNames();

// Whether a name is one of ours (an unknown one still gets its stand-in).
bool hasMesh(const std::string& name);
bool hasTexture(const std::string& name);
bool hasSound(const std::string& name);

// Whether sound() synthesizes a clip's samples, iconMask() rasterizes a symbol, and mesh()
// and figure() build a shape, as soon as it is first asked for: the window does, so that no
// first play of a sound, no first sight of a symbol and no first draw of a mesh pauses a
// frame. Otherwise (the default: a headless game plays into no device and draws nothing)
// the samples, the masks and the shapes wait for their first reader (Mesh::shape()), and a
// clip that is never heard costs nothing but its length.
void makeMediaUpFront(bool upFront);
bool mediaUpFront();

// Clips meant to play looped ("booster", "mainMusic"): their last sample runs on into the first.
bool isLoopingSound(const std::string& name);

}  // namespace dr::art
