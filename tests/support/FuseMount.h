// A folder mounted through FUSE, as sshfs and its kind mount one, served by a forked copy that answers the kernel itself: an empty folder, enough for the system to name its kind.
#pragma once
#include <linux/fuse.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace TestSupport {

class FuseMount {
public:
    // Mounts an empty FUSE folder on `where` (an empty folder); mounted() says whether it could be
    // (the system needs /dev/fuse and the right to mount).
    explicit FuseMount(const std::string& where) : where_(where)
    {
        const int device = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (device < 0)
            return;
        const std::string options = "fd=" + std::to_string(device) + ",rootmode=40000,user_id=0,group_id=0";
        if (::mount("meridan-test", where.c_str(), "fuse", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            ::close(device);
            return;
        }
        server_ = ::fork();
        if (server_ == 0) {
            serve(device);
            ::_exit(0);
        }
        ::close(device);
        if (server_ < 0)
            ::umount2(where.c_str(), MNT_DETACH);
    }
    ~FuseMount()
    {
        if (server_ <= 0)
            return;
        ::umount2(where_.c_str(), MNT_DETACH);
        ::kill(server_, SIGKILL);
        ::waitpid(server_, nullptr, 0);
    }
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;

    bool mounted() const { return server_ > 0; }

private:
    // Answers the kernel until the folder is unmounted: the start, the root's attributes, the file
    // system's numbers; every name is missing, every other request unknown.
    static void serve(int device)
    {
        std::vector<uint8_t> request(FUSE_MIN_READ_BUFFER + (1 << 17));
        for (;;) {
            const ssize_t n = ::read(device, request.data(), request.size());
            if (n < 0 && (errno == EINTR || errno == ENOENT))
                continue;
            if (n < ssize_t(sizeof(fuse_in_header)))
                return;
            fuse_in_header in;
            std::memcpy(&in, request.data(), sizeof in);
            switch (in.opcode) {
            case FUSE_FORGET:
            case FUSE_BATCH_FORGET: break;
            case FUSE_INIT: {
                fuse_init_out out{};
                out.major = FUSE_KERNEL_VERSION;
                out.minor = FUSE_KERNEL_MINOR_VERSION;
                out.max_write = 4096;
                reply(device, in.unique, 0, &out, sizeof out);
                break;
            }
            case FUSE_GETATTR: {
                fuse_attr_out out{};
                out.attr.ino = FUSE_ROOT_ID;
                out.attr.mode = S_IFDIR | 0755;
                out.attr.nlink = 2;
                reply(device, in.unique, 0, &out, sizeof out);
                break;
            }
            case FUSE_STATFS: {
                fuse_statfs_out out{};
                out.st.bsize = out.st.frsize = 4096;
                out.st.namelen = 255;
                reply(device, in.unique, 0, &out, sizeof out);
                break;
            }
            case FUSE_LOOKUP: reply(device, in.unique, -ENOENT, nullptr, 0); break;
            default: reply(device, in.unique, -ENOSYS, nullptr, 0); break;
            }
        }
    }
    static void reply(int device, uint64_t unique, int error, const void* body, size_t size)
    {
        std::vector<uint8_t> out(sizeof(fuse_out_header) + size);
        fuse_out_header header{uint32_t(out.size()), error, unique};
        std::memcpy(out.data(), &header, sizeof header);
        if (size > 0)
            std::memcpy(out.data() + sizeof header, body, size);
        [[maybe_unused]] const ssize_t written = ::write(device, out.data(), out.size());
    }

    std::string where_;
    pid_t server_ = -1;
};

}  // namespace TestSupport
