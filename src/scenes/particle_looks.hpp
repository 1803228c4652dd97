#pragma once
// The game's particle effects: how each named effect looks (its streams of flame, smoke,
// dust, blood or sparks) and the light a flame casts. Systems get theirs by name.
#include "platform/media.hpp"

#include <memory>
#include <string>

namespace looks {

// The effect called `kind` ("flameBig", "smokeLight", "explosion", ...), or null for a
// name the game does not have (the engine then draws a plain puff).
std::shared_ptr<const dr::ParticleEffect> particleEffect(const std::string& kind);

// Gives `ps` the effect `kind`, by name and look.
dr::ParticleSystem& useEffect(dr::ParticleSystem& ps, const std::string& kind);

}  // namespace looks
