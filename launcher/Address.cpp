// Checks of page addresses and the mapping of local addresses to files.
#include "launcher/Address.h"

#include <strings.h>
#include <vector>

namespace {

// Sorts addresses by scheme and turns a FILE address into a relative path. LocalAddressPath tests
// the scheme first, then rebuilds the path from checked parts instead of editing the text in
// place.
bool StartsNoCase(const std::string& text, const char* prefix)
{
    const size_t n = std::char_traits<char>::length(prefix);
    return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

}  // namespace

bool IsWebAddress(const std::string& url)
{
    for (const char* scheme : {"http://", "https://"}) {
        const size_t n = std::char_traits<char>::length(scheme);
        if (StartsNoCase(url, scheme))
            return url.size() > n && url[n] != '/' && url.find_first_of(" \t\r\n", n) == std::string::npos;
    }
    return false;
}

bool IsFileAddress(const std::string& url)
{
    return StartsNoCase(url, "FILE://");
}

bool LocalAddressPath(const std::string& url, std::string& path)
{
    if (!IsFileAddress(url))
        return false;
    std::string rest = url.substr(7);
    for (char& c : rest)
        if (c == '\\')
            c = '/';
    if (rest.empty() || rest[0] == '/')
        return false;
    std::vector<std::string> parts;
    size_t pos = 0;
    // "LAUNCHER//A\B.BMP" has become "LAUNCHER//A/B.BMP" and splits into LAUNCHER, an empty part
    // that is skipped, A and B.BMP, giving "LAUNCHER/A/B.BMP".
    while (pos <= rest.size()) {
        size_t next = rest.find('/', pos);
        if (next == std::string::npos)
            next = rest.size();
        const std::string part = rest.substr(pos, next - pos);
        if (part == "." || part == "..")
            return false;
        if (!part.empty())
            parts.push_back(part);
        pos = next + 1;
    }
    // The folder name is matched in exact case, and at least one name must follow it.
    if (parts.size() < 2 || parts[0] != "LAUNCHER")
        return false;
    path.clear();
    for (const std::string& part : parts) {
        if (part.find('\0') != std::string::npos)
            return false;
        path += (path.empty() ? "" : "/") + part;
    }
    return true;
}
