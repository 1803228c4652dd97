#pragma once
// Inside the art library: the makers each art source file contributes, by name.
#include "platform/media.hpp"
#include "platform/render.hpp"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace dr::art::detail {

using MeshMakers = std::map<std::string, std::function<std::shared_ptr<Mesh>()>>;
using TextureMakers = std::map<std::string, std::function<std::shared_ptr<Texture>()>>;
constexpr int kSoundRate = 44100;
// Frames of a sound `seconds` long at kSoundRate (at least one).
int soundFrames(float seconds);
struct SoundMaker {
    // The samples of a clip `frames` long.
    std::function<std::vector<float>(int frames)> make;
    bool loops = false;
    float seconds = 0;
};
using SoundMakers = std::map<std::string, SoundMaker>;

void addVehicleMeshes(MeshMakers& out);   // vehicle_meshes.cpp
void addPropMeshes(MeshMakers& out);      // prop_meshes.cpp
void addSceneryMeshes(MeshMakers& out);   // scenery_meshes.cpp
void addCreatureMeshes(MeshMakers& out);  // creatures.cpp
void addTextures(TextureMakers& out);     // textures.cpp
void addSounds(SoundMakers& out);         // sounds.cpp

}  // namespace dr::art::detail
