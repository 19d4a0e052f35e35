// The content compiler's cache: what a source compiled to, kept by a hash of everything it was
// made from (the compiler program itself, the source and the sources it uses), so that a build
// after a change compiles only the sources the change touches.
#pragma once
#include "tools/content/ContentModule.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace Content {

class CompileCache {
public:
    // Keeps its entries in folder (made when missing). Without a readable compiler program to
    // identify the results with, or with an empty folder, it caches nothing.
    explicit CompileCache(std::filesystem::path folder);

    bool enabled() const { return !identity.empty(); }

    // The key of a source compiled with the other sources it uses.
    std::string key(const ContentFile& source, const std::vector<const ContentFile*>& used) const;

    // The files a key compiled to; false when there is no whole, readable entry for it.
    bool load(const std::string& key, std::vector<ContentFile>& files) const;
    // Keeps the files under the key; a failure to write leaves no entry.
    void store(const std::string& key, const std::vector<ContentFile>& files) const;
    // Removes the entries whose keys are not among these (the results of older sources).
    void keepOnly(const std::set<std::string>& keys) const;

private:
    std::filesystem::path folder;
    std::string identity;
};

}  // namespace Content
