// An X display that refuses the first connections made to it, as a loaded X server now and then
// refuses one, and hands every later one on to a real X server: a socket of its own under
// /tmp/.X11-unix, on a display number held by the lock file an X server would hold it with.
#pragma once
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace TestSupport {

class RefusingDisplay {
public:
    // server: the real display (":8"); refused: how many connections are closed as they come.
    RefusingDisplay(const std::string& server, int refused) : refused_(refused)
    {
        if (server.size() < 2 || server[0] != ':')
            return;
        serverPath_ = "/tmp/.X11-unix/X" + server.substr(1, server.find('.') - 1);
        mkdir("/tmp/.X11-unix", 01777);
        for (int number = 500; number < 600 && listener_ < 0; ++number) {
            const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            const int fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0444);
            if (fd < 0)
                continue;
            // What an X server writes: its process id, so that another server takes another number.
            char pid[16];
            const int length = std::snprintf(pid, sizeof pid, "%10d\n", int(getpid()));
            const bool written = write(fd, pid, size_t(length)) == length;
            close(fd);
            const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
            if (written && listenAt(path)) {
                lock_ = lock;
                path_ = path;
                name_ = ":" + std::to_string(number);
            } else {
                unlink(lock.c_str());
            }
        }
        if (listener_ >= 0)
            thread_ = std::thread([this] { serve(); });
    }
    ~RefusingDisplay()
    {
        if (listener_ >= 0) {
            shutdown(listener_, SHUT_RDWR);
            stop_ = true;
            thread_.join();
            close(listener_);
            unlink(path_.c_str());
            unlink(lock_.c_str());
        }
        {
            std::lock_guard<std::mutex> hold(pairsLock_);
            for (int fd : open_)
                shutdown(fd, SHUT_RDWR);
        }
        for (std::thread& pump : pumps_)
            pump.join();
        for (int fd : open_)
            close(fd);
    }
    RefusingDisplay(const RefusingDisplay&) = delete;
    RefusingDisplay& operator=(const RefusingDisplay&) = delete;

    bool ok() const { return listener_ >= 0; }
    // The display to name in DISPLAY (":500"), empty when none could be set up.
    const std::string& name() const { return name_; }
    // The connections made to it so far, refused or passed on.
    int connections() const { return connections_; }

private:
    bool listenAt(const std::string& path)
    {
        unlink(path.c_str());
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0) {
            if (fd >= 0)
                close(fd);
            return false;
        }
        listener_ = fd;
        return true;
    }
    int connectToServer() const
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        serverPath_.copy(address.sun_path, sizeof address.sun_path - 1);
        if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }
    void serve()
    {
        while (!stop_) {
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (connections_++ < refused_) {
                close(client);
                continue;
            }
            const int server = connectToServer();
            if (server < 0) {
                close(client);
                continue;
            }
            std::lock_guard<std::mutex> hold(pairsLock_);
            open_.push_back(client);
            open_.push_back(server);
            pumps_.emplace_back([client, server] { pump(client, server); });
            pumps_.emplace_back([client, server] { pump(server, client); });
        }
    }
    // Copies from one end to the other until the first ends; the other then hears the end.
    static void pump(int from, int to)
    {
        char buffer[65536];
        for (;;) {
            const ssize_t n = read(from, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = send(to, buffer + done, size_t(n - done), MSG_NOSIGNAL);
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0) {
                    shutdown(from, SHUT_RD);
                    return;
                }
                done += w;
            }
        }
        shutdown(to, SHUT_WR);
    }

    int refused_;
    std::string serverPath_;
    std::string path_;
    std::string lock_;
    std::string name_;
    int listener_ = -1;
    std::atomic<int> connections_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex pairsLock_;
    std::vector<int> open_;
    std::vector<std::thread> pumps_;
};

}  // namespace TestSupport
