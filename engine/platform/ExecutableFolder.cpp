// The folder of the running program, read from /proc/self/exe.
#include "engine/platform/ExecutableFolder.h"

#include <unistd.h>
#include <vector>

namespace Kestra::Platform {

std::string executableFolder()
{
    // The link's length is not known before it is read: a read that fills the buffer may be cut.
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n <= 0)
            return {};
        if (size_t(n) < buffer.size()) {
            // A program replaced while it runs reads "/folder/name (deleted)": the folder stands.
            const std::string path(buffer.data(), size_t(n));
            const size_t slash = path.rfind('/');
            if (slash == std::string::npos)
                return {};
            return slash == 0 ? "/" : path.substr(0, slash);
        }
        if (buffer.size() >= 1 << 20)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace Kestra::Platform
