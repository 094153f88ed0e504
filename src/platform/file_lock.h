// Taking turns with other programs over a file: an advisory lock on the directory that holds
// it, since a file replaced by renaming is a new file with every save.
#pragma once

#include <string>

namespace octavo {

class DirectoryLock {
public:
    // Waits a short while for the lock on `directory`; where it cannot be had (another
    // program holds it too long, or the directory cannot be opened) goes on without it, so
    // that a stuck program never stops this one.
    explicit DirectoryLock(const std::string& directory);
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace octavo
