#include "core/saving_data_system.hpp"

#include "core/save_codec.hpp"
#include "platform/engine.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#ifndef DRUMROLL_MODULE_NAME
#error "DRUMROLL_MODULE_NAME names the game's code module in the save file"
#endif

namespace {

std::string errnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

// Writes all of `bytes` to a fresh file and flushes it to disk. On failure returns false
// with `reason`; the caller removes the file.
bool writeDurably(const std::string& path, const std::vector<uint8_t>& bytes, std::string& reason) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        reason = errnoText(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            reason = n < 0 ? errnoText(errno) : "nothing written";
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        reason = errnoText(errno);
        ::close(fd);
        return false;
    }
    if (::close(fd) != 0) {
        reason = errnoText(errno);
        return false;
    }
    return true;
}

// Makes the rename itself survive a power cut.
bool syncFolder(const std::string& dir, std::string& reason) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        reason = errnoText(errno);
        return false;
    }
    bool ok = ::fsync(fd) == 0;
    if (!ok) reason = errnoText(errno);
    ::close(fd);
    return ok;
}

}  // namespace

std::string SavingDataSystem::savePath(const std::string& dataDir) { return dataDir + "/playerData.data"; }

bool SavingDataSystem::SavePlayerData(dr::Engine& engine, const PlayerData& playerData) {
    const std::string& dir = engine.persistentDataPath;
    const std::string path = savePath(dir);
    const std::string temp = path + ".tmp";
    auto failed = [&](const std::string& what, const std::string& reason) {
        engine.log.error("Could not save the game to: " + path + " (" + what + ": " + reason + ")");
        return false;
    };
    // An unset folder would put the save at the file system's root.
    if (dir.empty()) return failed("no data folder", "the persistent data folder is not set");

    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return failed("creating the folder", ec.message());

    std::vector<uint8_t> bytes = encodeSave(PlayerSaveData(playerData), DRUMROLL_MODULE_NAME);
    std::string reason;
    if (!writeDurably(temp, bytes, reason)) {
        ::unlink(temp.c_str());
        return failed("writing " + temp, reason);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        reason = errnoText(errno);
        ::unlink(temp.c_str());
        return failed("replacing the old save", reason);
    }
    // The new file is in place already; only its survival of a power cut is in doubt.
    if (!syncFolder(dir, reason)) engine.log.warning("Could not flush the save folder " + dir + ": " + reason);
    return true;
}

std::optional<std::vector<uint8_t>> SavingDataSystem::readFile(const std::string& path, std::string& reason) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        reason = "cannot open " + path;
        return std::nullopt;
    }
    // Reads one byte past the limit to tell a full-sized file from an oversized one.
    std::vector<uint8_t> bytes(kMaxFileSize + 1);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) {
        reason = "cannot read " + path;
        return std::nullopt;
    }
    auto got = static_cast<std::size_t>(in.gcount());
    if (got > kMaxFileSize) {
        reason = path + " is too large to be a save file";
        return std::nullopt;
    }
    bytes.resize(got);
    return bytes;
}

std::optional<PlayerSaveData> SavingDataSystem::LoadPlayerData(dr::Engine& engine) {
    const std::string path = savePath(engine.persistentDataPath);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        // The first start of the game has no save yet: a note, not a fault.
        engine.log.info("Save file not found in: " + path);
        return std::nullopt;
    }
    engine.log.info("file found at: " + path);
    std::string reason;
    auto bytes = readFile(path, reason);
    if (!bytes) {
        engine.log.warning("Save file could not be read: " + reason);
        return std::nullopt;
    }
    auto record = decodeSave(bytes->data(), bytes->size());
    if (!record) engine.log.warning("Save file holds no player data: " + path);
    return record;
}
