// Page addresses: which schemes the launcher fetches, and local "FILE://LAUNCHER//..." paths.
#pragma once
#include <string>

// True for "http://" or "https://" (any case) followed by a host.
bool IsWebAddress(const std::string& url);
// True for "FILE://" (any case). Such addresses name files of the launcher's own folder.
bool IsFileAddress(const std::string& url);
// The relative path of a FILE address ("\" and runs of "/" become one "/"), or false when it
// leaves the "LAUNCHER" folder: absolute paths, ".." or "." components, other folders.
bool LocalAddressPath(const std::string& url, std::string& path);
