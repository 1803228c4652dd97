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
    // Writes the whole file from `playerData`. The new content goes to a temporary file of a
    // name no other save uses, next to the file, is flushed to disk and then renamed over the
    // old file, so an interrupted or failed save leaves the previous save intact. A save
    // path that is a symbolic link (a save kept in a synced folder) is written where the link
    // leads; the link stays. Creates the folder when missing. Refuses to replace anything
    // but a regular file (a FIFO, a folder). False, with an error logged, when the file could
    // not be written.
    static bool SavePlayerData(dr::Engine& engine, const PlayerData& playerData);
    // The record in the file, or none (no file, unreadable, not a PlayerSaveData). A file that
    // is there but cannot be read or decoded is first moved aside as
    // "playerData.data.unreadable-<n>" (never over an earlier copy), with a warning naming the
    // copy, so the next save point cannot destroy it. A file that decodes but lacks some of
    // the 33 members is loaded, logged with the missing names, and copied aside as
    // "playerData.data.incomplete-<n>" before any save can overwrite it. Anything but a
    // regular file at the path (a FIFO, a folder) is refused without reading and left alone.
    static std::optional<PlayerSaveData> LoadPlayerData(dr::Engine& engine);

    // The save file's path in `dataDir`: the folder path followed by "/playerData.data".
    static std::string savePath(const std::string& dataDir);

    // Reads a whole regular file of at most kMaxFileSize bytes without ever waiting on it;
    // none with `reason` set otherwise. `notRegular` (when given) tells a FIFO, folder or
    // device at `path` from a file that failed to read.
    static std::optional<std::vector<uint8_t>> readFile(const std::string& path, std::string& reason,
                                                        bool* notRegular = nullptr);
    // What stands at `path` when it is there but is no regular file ("a FIFO", "a folder"),
    // links followed; empty for a regular file or nothing at all.
    static std::string nonRegularKind(const std::string& path);
    // Removes temporaries that a game killed in mid-save left in `dataDir`; only the folder's
    // owner may call it (another game's save in progress would lose its file). The count.
    static int removeStaleTemporaries(const std::string& dataDir);

    // A real save is under a kilobyte; anything this large is not one.
    static constexpr std::size_t kMaxFileSize = 1 << 20;
};
