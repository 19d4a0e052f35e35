// Things a player's disk may hold where a file is expected (a pipe, a device, a link to one, a huge
// file, a folder, an unreadable path), made on demand, and a watchdog for calls that must not hang.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace TestSupport {

// Ends the whole test program with a message when it is not dismissed within `seconds`: a call
// stuck in open() on a pipe cannot be interrupted any other way.
class Watchdog {
public:
    Watchdog(std::string what, int seconds) : what_(std::move(what))
    {
        thread_ = std::thread([this, seconds] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!done_.wait_for(lock, std::chrono::seconds(seconds), [this] { return dismissed_; })) {
                std::fprintf(stderr, "Watchdog: %s did not return within %d seconds\n", what_.c_str(), seconds);
                std::fflush(stderr);
                _exit(2);
            }
        });
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            dismissed_ = true;
        }
        done_.notify_one();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::string what_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool dismissed_ = false;
    std::thread thread_;
};

// One kind of thing in a file's place. `make` puts it at the path (its folder exists) and says
// whether it could: a device needs root, and a file without read permission is readable to root,
// so it is made only for others.
struct FileKind {
    const char* name;
    std::function<bool(const std::filesystem::path&)> make;
};

// A sparse file of `size` bytes: huge on paper, nothing on disk.
inline bool makeSparseFile(const std::filesystem::path& path, uint64_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool made = ::ftruncate(fd, off_t(size)) == 0;
    ::close(fd);
    return made;
}

// The kinds every reader of a file must answer at once, without reading: none of them is a
// regular file it may take whole. `hugeSize` is the size of the huge file, above the reader's limit.
inline std::vector<FileKind> unreadableFileKinds(uint64_t hugeSize)
{
    namespace fs = std::filesystem;
    return {
        {"a pipe no one writes to", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0644) == 0; }},
        {"a character device (/dev/zero's numbers)",
         [](const fs::path& p) { return ::mknod(p.c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0; }},
        {"a link to /dev/urandom", [](const fs::path& p) { return ::symlink("/dev/urandom", p.c_str()) == 0; }},
        {"a link to a pipe",
         [](const fs::path& p) {
             const fs::path pipe = p.string() + ".pipe";
             return ::mkfifo(pipe.c_str(), 0644) == 0 && ::symlink(pipe.c_str(), p.c_str()) == 0;
         }},
        {"a huge sparse file", [hugeSize](const fs::path& p) { return makeSparseFile(p, hugeSize); }},
        {"a folder", [](const fs::path& p) { return ::mkdir(p.c_str(), 0755) == 0; }},
        {"a link to itself", [](const fs::path& p) { return ::symlink(p.filename().c_str(), p.c_str()) == 0; }},
        {"a file without read permission (readable to root)",
         [](const fs::path& p) {
             if (::geteuid() == 0)
                 return false;
             const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0000);
             if (fd < 0)
                 return false;
             const bool wrote = ::write(fd, "x", 1) == 1;
             ::close(fd);
             return wrote;
         }},
    };
}

}  // namespace TestSupport
