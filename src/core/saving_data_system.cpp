#include "core/saving_data_system.hpp"

#include "core/save_codec.hpp"
#include "platform/engine.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef DRUMROLL_MODULE_NAME
#error "DRUMROLL_MODULE_NAME names the game's code module in the save file"
#endif

namespace {

constexpr std::string_view kSaveName = "playerData.data";
// Temporaries are "playerData.data.tmp-<process>-<count>"; the older fixed name
// "playerData.data.tmp" shares the prefix, so stale ones of either kind are found.
constexpr std::string_view kTempPrefix = ".tmp";
constexpr int kMaxAsideCopies = 9999;
constexpr int kMaxLinkDepth = 40;

std::string errnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

std::string kindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Where a chain of symbolic links at `path` ends (the path itself when it is no link). A
// link to a file not yet written ends at that file's name.
bool followLinks(const std::string& path, std::string& out, std::string& reason) {
    std::error_code ec;
    std::string p = path;
    for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(p, ec))) {
            out = p;
            return true;
        }
        std::filesystem::path target = std::filesystem::read_symlink(p, ec);
        if (ec) {
            reason = "cannot read the link " + p + ": " + ec.message();
            return false;
        }
        p = target.is_absolute() ? target.string() : folderOf(p) + "/" + target.string();
    }
    reason = path + " is a loop of links";
    return false;
}

// Writes all of `bytes` to a file that did not exist and flushes it to disk. On failure
// returns false with `reason` and `created` telling whether the caller must remove the file.
bool writeNewFile(const std::string& path, const std::vector<uint8_t>& bytes, bool& created, std::string& reason) {
    created = false;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        reason = errnoText(errno);
        return false;
    }
    created = true;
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

// Makes a rename itself survive a power cut.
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

// A temporary of a name no other save in this or another process is using.
std::string writeTemporary(const std::string& target, const std::vector<uint8_t>& bytes, std::string& reason) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = target + std::string(kTempPrefix) + "-" + std::to_string(::getpid()) + "-" +
                           std::to_string(counter.fetch_add(1));
        bool created = false;
        if (writeNewFile(temp, bytes, created, reason)) return temp;
        if (created) ::unlink(temp.c_str());
        if (reason != errnoText(EEXIST)) {
            reason = "writing " + temp + ": " + reason;
            return {};
        }
    }
    reason = "no free temporary name next to " + target;
    return {};
}

std::string asideName(const std::string& path, const char* label, int n) {
    return path + "." + label + "-" + std::to_string(n);
}

bool sameBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string reason;
    auto there = SavingDataSystem::readFile(path, reason);
    return there && *there == bytes;
}

// Moves the file at `path` to the first free "<path>.<label>-<n>", never over an earlier
// copy. A hard link claims the name atomically; where the file system has none, a rename
// into a name seen free does (the folder's lock keeps other games out).
std::string moveAside(const std::string& path, const char* label, std::string& reason) {
    for (int n = 1; n <= kMaxAsideCopies; ++n) {
        std::string aside = asideName(path, label, n);
        if (::link(path.c_str(), aside.c_str()) == 0) {
            if (::unlink(path.c_str()) == 0) return aside;
            reason = errnoText(errno);
            ::unlink(aside.c_str());
            return {};
        }
        if (errno == EEXIST) continue;
        struct stat st {};
        if (::lstat(aside.c_str(), &st) == 0) continue;
        if (::rename(path.c_str(), aside.c_str()) == 0) return aside;
        reason = errnoText(errno);
        return {};
    }
    reason = "every name up to " + asideName(path, label, kMaxAsideCopies) + " is taken";
    return {};
}

// Writes `bytes` to the first free "<path>.<label>-<n>"; a copy that holds the same bytes
// already is reused, so a file kept once is not copied again at every game start.
std::string copyAside(const std::string& path, const char* label, const std::vector<uint8_t>& bytes,
                      std::string& reason) {
    for (int n = 1; n <= kMaxAsideCopies; ++n) {
        std::string aside = asideName(path, label, n);
        bool created = false;
        if (writeNewFile(aside, bytes, created, reason)) return aside;
        if (created) {
            ::unlink(aside.c_str());
            return {};
        }
        if (reason != errnoText(EEXIST)) return {};
        if (sameBytes(aside, bytes)) return aside;
    }
    reason = "every name up to " + asideName(path, label, kMaxAsideCopies) + " is taken";
    return {};
}

// Keeps a file the game cannot read out of the next save's way and says where it went. A
// link is left in place with a copy of what it leads to, so the player's synced file is
// still written through it; one whose file cannot even be read is moved aside itself.
void keepUnreadable(dr::Engine& engine, const std::string& path, const std::string& why,
                    const std::optional<std::vector<uint8_t>>& bytes) {
    std::error_code ec;
    bool link = std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec));
    std::string reason;
    std::string aside = link && bytes ? copyAside(path, "unreadable", *bytes, reason)
                                      : moveAside(path, "unreadable", reason);
    if (aside.empty()) {
        engine.log.error("Save file " + path + " " + why + " and could not be kept aside (" + reason +
                         "); the next save replaces it");
        return;
    }
    engine.log.warning("Save file " + path + " " + why + "; kept it as " + aside +
                       " and started with initial values");
}

}  // namespace

std::string SavingDataSystem::savePath(const std::string& dataDir) { return dataDir + "/" + std::string(kSaveName); }

std::string SavingDataSystem::nonRegularKind(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return S_ISREG(st.st_mode) ? std::string() : kindOf(st.st_mode);
}

int SavingDataSystem::removeStaleTemporaries(const std::string& dataDir) {
    const std::string prefix = std::string(kSaveName) + std::string(kTempPrefix);
    std::error_code ec;
    int removed = 0;
    for (auto it = std::filesystem::directory_iterator(dataDir, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        std::error_code kind;
        if (!it->is_regular_file(kind) || it->is_symlink(kind)) continue;
        if (std::filesystem::remove(it->path(), kind)) ++removed;
    }
    return removed;
}

bool SavingDataSystem::SavePlayerData(dr::Engine& engine, const PlayerData& playerData) {
    const std::string& dir = engine.persistentDataPath;
    const std::string path = savePath(dir);
    auto failed = [&](const std::string& what, const std::string& reason) {
        engine.log.error("Could not save the game to: " + path + " (" + what + ": " + reason + ")");
        return false;
    };
    // An unset folder would put the save at the file system's root.
    if (dir.empty()) return failed("no data folder", "the persistent data folder is not set");

    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return failed("creating the folder", ec.message());

    // 1. Where the file really is: a link is written through, not replaced.
    std::string target, reason;
    if (!followLinks(path, target, reason)) return failed("following the link", reason);
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return failed("replacing the old save", target + " is " + kindOf(st.st_mode) + ", not a save file");

    // 2. A file that already holds exactly this save is left as it is: writing it again
    //    would only wait twice on the disk for nothing (menus save at every press).
    std::vector<uint8_t> bytes = encodeSave(PlayerSaveData(playerData), DRUMROLL_MODULE_NAME);
    if (S_ISREG(st.st_mode) && sameBytes(target, bytes)) return true;

    // 3. The new content beside it, then renamed over it in one step.
    std::string temp = writeTemporary(target, bytes, reason);
    if (temp.empty()) return failed("writing the new save", reason);
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        reason = errnoText(errno);
        ::unlink(temp.c_str());
        return failed("replacing the old save", reason);
    }
    // The new file is in place already; only its survival of a power cut is in doubt.
    const std::string folder = folderOf(target);
    if (!syncFolder(folder, reason)) engine.log.warning("Could not flush the save folder " + folder + ": " + reason);
    return true;
}

std::optional<std::vector<uint8_t>> SavingDataSystem::readFile(const std::string& path, std::string& reason,
                                                               bool* notRegular) {
    if (notRegular) *notRegular = false;
    // O_NONBLOCK: opening a FIFO must not wait for a writer; what it is decides the rest.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = "cannot open " + path + ": " + errnoText(errno);
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = path + " is " + kindOf(st.st_mode) + ", not a save file";
        if (notRegular) *notRegular = true;
        ::close(fd);
        return std::nullopt;
    }
    // Reads one byte past the limit to tell a full-sized file from an oversized one. The
    // buffer starts at the size the file has now (a save is a few hundred bytes) and grows
    // up to that limit if the file grows while it is read.
    const std::size_t limit = kMaxFileSize + 1;
    const auto now = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
    std::vector<uint8_t> bytes(std::min(limit, std::max<std::size_t>(now + 1, 4096)));
    std::size_t got = 0;
    while (got < limit) {
        if (got == bytes.size()) bytes.resize(std::min(limit, bytes.size() * 2));
        ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            reason = "cannot read " + path + ": " + errnoText(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got > kMaxFileSize) {
        reason = path + " is too large to be a save file";
        return std::nullopt;
    }
    bytes.resize(got);
    return bytes;
}

std::optional<PlayerSaveData> SavingDataSystem::LoadPlayerData(dr::Engine& engine) {
    const std::string path = savePath(engine.persistentDataPath);
    // A link to a file not yet written counts as no file: the first save creates it.
    struct stat st {};
    bool there = ::lstat(path.c_str(), &st) == 0;
    bool dangling = there && S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
    if (!there || dangling) {
        // The first start of the game has no save yet: a note, not a fault.
        engine.log.info("Save file not found in: " + path);
        return std::nullopt;
    }
    engine.log.info("file found at: " + path);
    std::string reason;
    bool notRegular = false;
    auto bytes = readFile(path, reason, &notRegular);
    if (notRegular) {
        // Never read, moved or replaced: whoever put it there wants it.
        engine.log.error("Save file refused: " + reason);
        return std::nullopt;
    }
    if (!bytes) {
        keepUnreadable(engine, path, "could not be read (" + reason + ")", bytes);
        return std::nullopt;
    }
    std::vector<std::string_view> missing;
    auto record = decodeSave(bytes->data(), bytes->size(), &missing);
    if (!record) {
        keepUnreadable(engine, path, "holds no player data", bytes);
        return std::nullopt;
    }
    if (!missing.empty()) {
        std::string names;
        for (auto n : missing) names += (names.empty() ? "" : ", ") + std::string(n);
        std::string aside = copyAside(path, "incomplete", *bytes, reason);
        engine.log.warning("Save file lacks " + std::to_string(missing.size()) + " of its " +
                           std::to_string(kSaveMemberCount) + " members (" + names +
                           "); they keep their initial values; " +
                           (aside.empty() ? "could not keep a copy (" + reason + ")" : "kept a copy as " + aside));
    }
    return record;
}
