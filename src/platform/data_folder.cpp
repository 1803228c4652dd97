#include "platform/data_folder.hpp"

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace dr {

#ifdef __EMSCRIPTEN__

bool DataFolderLock::acquire(const std::string& dir, std::string& why) {
    // One page owns its storage; there is no second process to keep out.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        why = "cannot make the data folder " + dir + ": " + ec.message();
        return false;
    }
    held_ = true;
    return true;
}

void DataFolderLock::release() {
    fd = -1;
    held_ = false;
}

#else

namespace {
std::string errnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

// A folder the game may not write to: no save can be written there either, so no second
// game can spoil one, and the game plays on (its save points report the failure).
bool unwritable(int err) { return err == EACCES || err == EPERM || err == EROFS; }
}  // namespace

bool DataFolderLock::acquire(const std::string& dir, std::string& why) {
    release();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec && !unwritable(ec.value())) {
        why = "cannot make the data folder " + dir + ": " + ec.message();
        return false;
    }
    if (ec) {
        held_ = true;
        return true;
    }
    const std::string path = dir + "/" + kFileName;
    // O_NOFOLLOW and O_NONBLOCK: a link or a FIFO planted at the lock's name neither
    // redirects the lock nor hangs the game.
    int f = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (f < 0 && unwritable(errno)) {
        // A lock file made earlier still locks when only read.
        f = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (f < 0) {
            held_ = true;
            return true;
        }
    }
    if (f < 0) {
        why = "cannot open the lock file " + path + ": " + errnoText(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(f, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(f);
        why = "the lock file " + path + " is not a regular file";
        return false;
    }
    if (::flock(f, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        if (err == EWOULDBLOCK) {
            char buf[32] = {};
            ssize_t n = ::pread(f, buf, sizeof buf - 1, 0);
            std::string pid = n > 0 ? std::string(buf, std::size_t(n)) : std::string();
            while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
            ::close(f);
            why = "another game" + (pid.empty() ? std::string() : " (process " + pid + ")") +
                  " is using the data folder " + dir;
            return false;
        }
        if (err != ENOLCK && err != EINVAL && err != ENOTSUP && err != ENOSYS) {
            ::close(f);
            why = "cannot lock " + path + ": " + errnoText(err);
            return false;
        }
        // A file system without locks (some network shares): play on, as nothing better can
        // be done there.
    }
    // The owner's process id, for the message a second game shows.
    std::string pid = std::to_string(::getpid()) + "\n";
    if ((::fcntl(f, F_GETFL) & O_ACCMODE) != O_RDONLY && ::ftruncate(f, 0) == 0) {
        ssize_t written = ::pwrite(f, pid.data(), pid.size(), 0);
        (void)written;
    }
    fd = f;
    held_ = true;
    return true;
}

void DataFolderLock::release() {
    // The file stays: removing it would let a newcomer lock a fresh file while another
    // game still holds the old one.
    if (fd >= 0) ::close(fd);
    fd = -1;
    held_ = false;
}

#endif

}  // namespace dr
