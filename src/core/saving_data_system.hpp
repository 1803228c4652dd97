#pragma once
// SavingDataSystem: reads and writes the save file "<persistent data folder>/playerData.data".
// Stateless; both operations are synchronous and log through the engine.
#include "core/player_save_data.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dr {
class Engine;
}

class SavingDataSystem {
public:
    // Writes the whole file from `playerData`. The new content goes to a temporary file in
    // the same folder, is flushed to disk and then renamed over the old file, so an
    // interrupted or failed save leaves the previous save intact. Creates the folder when
    // missing. False, with an error logged, when the file could not be written.
    static bool SavePlayerData(dr::Engine& engine, const PlayerData& playerData);
    // The record in the file, or none (no file, unreadable, not a PlayerSaveData).
    static std::optional<PlayerSaveData> LoadPlayerData(dr::Engine& engine);

    // The save file's path in `dataDir`: the folder path followed by "/playerData.data".
    static std::string savePath(const std::string& dataDir);

    // Reads a whole file of at most kMaxFileSize bytes; none with `reason` set otherwise.
    static std::optional<std::vector<uint8_t>> readFile(const std::string& path, std::string& reason);
    // A real save is under a kilobyte; anything this large is not one.
    static constexpr std::size_t kMaxFileSize = 1 << 20;
};
