#pragma once
// The persistent data folder has one owner at a time: the game that holds its lock.
//
// The lock is an advisory lock (flock) on a small file in the folder, held from the game's
// start to its end and let go by the system when the process ends, however it ends. The file
// itself stays; it holds the owner's process id for the message a second game shows.
// Platforms without file locks (the browser, whose folder lives in the page's storage) get
// a lock that always succeeds.
#include <string>

namespace dr {

class DataFolderLock {
public:
    static constexpr const char* kFileName = "drumroll.lock";

    DataFolderLock() = default;
    ~DataFolderLock() { release(); }
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // Makes `dir` when missing and takes its lock without waiting. False, with `why` a
    // sentence naming the folder, when another process holds it or the folder is unusable.
    // A folder the game may not write to is taken without a lock: no save can go there.
    bool acquire(const std::string& dir, std::string& why);
    void release();
    bool held() const { return held_; }

private:
    int fd = -1;
    bool held_ = false;
};

}  // namespace dr
