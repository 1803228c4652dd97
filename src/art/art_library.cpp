#include "art/art_library.hpp"

#include "art/art_catalog.hpp"
#include "art/mesh_builder.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace dr::art {

namespace {

struct Catalog {
    detail::MeshMakers meshMakers;
    detail::TextureMakers textureMakers;
    detail::SoundMakers soundMakers;
    std::map<std::string, std::shared_ptr<Mesh>> meshes;
    std::map<std::string, std::shared_ptr<Texture>> textures;
    std::map<std::string, std::shared_ptr<AudioClip>> sounds;
    // Engines side by side share the art they made; a maker may ask for other art.
    std::recursive_mutex lock;

    Catalog() {
        detail::addVehicleMeshes(meshMakers);
        detail::addPropMeshes(meshMakers);
        detail::addSceneryMeshes(meshMakers);
        detail::addCreatureMeshes(meshMakers);
        detail::addTextures(textureMakers);
        detail::addSounds(soundMakers);
    }
};

Catalog& catalog() {
    static Catalog c;
    return c;
}

std::shared_ptr<Mesh> missingMesh(const std::string& name) {
    MeshBuilder b;
    b.setColor(Vec4{1, 0, 1, 1});
    b.box(Vec3{0}, Vec3{1});
    return b.build(name);
}

// Cells are 4 pixels wide: (5, 2) gives 1 + 0, odd, so dark; (5, 6) gives 1 + 1, even, so magenta.
// The fill with 255 also sets the alpha, which the loop leaves alone.
std::shared_ptr<Texture> missingTexture(const std::string& name) {
    return std::make_shared<Texture>(name, 16, 16, [](std::vector<std::uint8_t>& px) {
        px.assign(16 * 16 * 4, 255);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                bool magenta = ((x / 4) + (y / 4)) % 2 == 0;
                std::uint8_t* p = &px[std::size_t(y * 16 + x) * 4];
                p[0] = magenta ? 255 : 20;
                p[1] = magenta ? 0 : 20;
                p[2] = magenta ? 255 : 20;
            }
    });
}

// A tenth of a second (4410 of 44100 frames) of a 1000 Hz tone. The half-sine envelope starts and
// ends at about zero, so the blip does not click; dividing by n - 1 puts the last sample at the
// envelope's end.
std::shared_ptr<AudioClip> missingSound(const std::string& name) {
    const int n = 4410;
    std::vector<float> samples(n);
    for (int i = 0; i < n; ++i) {
        float t = float(i) / 44100.0f;
        float env = std::sin(3.14159265f * float(i) / float(n - 1));
        samples[std::size_t(i)] = 0.25f * env * std::sin(2 * 3.14159265f * 1000.0f * t);
    }
    return std::make_shared<AudioClip>(name, 44100, std::move(samples));
}

// A clip of the library's, its samples synthesized on first read.
std::shared_ptr<AudioClip> clipOf(const std::string& name, const detail::SoundMaker& maker) {
    const int frames = detail::soundFrames(maker.seconds);
    // The length is known before any sample exists. The closure holds its own copies of the maker
    // and the frame count, because it may run long after this call.
    return std::make_shared<AudioClip>(name, detail::kSoundRate, std::size_t(frames),
                                       [make = maker.make, frames] { return make(frames); });
}

// Atomic because figure() reads it without holding the catalogue's lock.
std::atomic<bool> upFrontMedia{false};

template <class Map>
std::vector<std::string> keysOf(const Map& m) {
    std::vector<std::string> out;
    for (const auto& [k, v] : m) out.push_back(k);
    return out;
}

}  // namespace

std::shared_ptr<Mesh> mesh(const std::string& name) {
    Catalog& c = catalog();
    // Held while the maker runs, so two engines cannot make the same mesh twice. The lock is
    // recursive because a maker that asks for other art comes back here on the same thread.
    std::lock_guard guard(c.lock);
    if (auto it = c.meshes.find(name); it != c.meshes.end()) return it->second;
    auto maker = c.meshMakers.find(name);
    std::shared_ptr<Mesh> made;
    if (maker == c.meshMakers.end())
        made = missingMesh(name);
    else if (mediaUpFront())
        made = maker->second();
    else
        made = std::make_shared<Mesh>(name, maker->second);  // its shape when first read
    if (!made) made = missingMesh(name);
    made->name = name;
    c.meshes[name] = made;
    return made;
}

std::shared_ptr<Texture> texture(const std::string& name) {
    Catalog& c = catalog();
    std::lock_guard guard(c.lock);
    if (auto it = c.textures.find(name); it != c.textures.end()) return it->second;
    auto maker = c.textureMakers.find(name);
    // The maker runs here whatever mediaUpFront() says.
    std::shared_ptr<Texture> made = maker != c.textureMakers.end() ? maker->second() : nullptr;
    if (!made) made = missingTexture(name);
    c.textures[name] = made;
    return made;
}

std::shared_ptr<AudioClip> sound(const std::string& name) {
    Catalog& c = catalog();
    std::lock_guard guard(c.lock);
    if (auto it = c.sounds.find(name); it != c.sounds.end()) return it->second;
    auto maker = c.soundMakers.find(name);
    std::shared_ptr<AudioClip> made = maker != c.soundMakers.end() ? clipOf(name, maker->second) : missingSound(name);
    // Reading the samples once makes the clip synthesize them now, not at its first play.
    if (mediaUpFront()) made->samples();
    c.sounds[name] = made;
    return made;
}

// Runs the maker at once, whatever mediaUpFront() says. The bypass covers the outer mesh alone: a
// zombie made here still takes its parts from figure()'s cache.
std::shared_ptr<Mesh> makeMesh(const std::string& name) {
    auto& makers = catalog().meshMakers;
    auto it = makers.find(name);
    if (it == makers.end()) return nullptr;
    auto m = it->second();
    if (m) m->name = name;
    return m;
}

std::shared_ptr<Texture> makeTexture(const std::string& name) {
    auto& makers = catalog().textureMakers;
    auto it = makers.find(name);
    return it == makers.end() ? nullptr : it->second();
}

std::shared_ptr<AudioClip> makeSound(const std::string& name) {
    auto& makers = catalog().soundMakers;
    auto it = makers.find(name);
    if (it == makers.end()) return nullptr;
    auto c = clipOf(name, it->second);
    c->samples();
    return c;
}

std::vector<std::string> meshNames() { return keysOf(catalog().meshMakers); }
std::vector<std::string> textureNames() { return keysOf(catalog().textureMakers); }
std::vector<std::string> soundNames() { return keysOf(catalog().soundMakers); }

bool hasMesh(const std::string& name) { return catalog().meshMakers.count(name) != 0; }
bool hasTexture(const std::string& name) { return catalog().textureMakers.count(name) != 0; }
bool hasSound(const std::string& name) { return catalog().soundMakers.count(name) != 0; }

// Art already cached stays as it is; the flag matters to later first requests.
void makeMediaUpFront(bool upFront) { upFrontMedia.store(upFront); }
bool mediaUpFront() { return upFrontMedia.load(); }

bool isLoopingSound(const std::string& name) {
    auto& makers = catalog().soundMakers;
    auto it = makers.find(name);
    return it != makers.end() && it->second.loops;
}

}  // namespace dr::art
