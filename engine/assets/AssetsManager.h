// A cache of one asset type: assets by file name, shared by reference count, purged when unused.
#pragma once
#include "engine/core/CountedRef.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace Kestra {

// T is an IAssetData: load (bytes, length, value), unload, name and loaded.
template <class T>
class AssetsManager {
public:
    AssetsManager() = default;
    AssetsManager(const AssetsManager&) = delete;
    AssetsManager& operator=(const AssetsManager&) = delete;

    // The cached asset of that name, or null.
    T* find(const std::string& name) const
    {
        auto it = entries_.find(name);
        return it == entries_.end() ? nullptr : it->second.get();
    }

    // The cached asset of that name, made when absent and loaded from the bytes when not loaded;
    // null when it cannot be made.
    // A new asset enters the cache only when its load succeeds; one that fails comes back
    // unloaded with its name emptied, held only by the returned reference.
    CountedRef<T> getOrCreate(const uint8_t* bytes, size_t length, const std::string& name, int32_t value)
    {
        CountedRef<T> asset = find(name);
        const bool made = !asset;
        if (made)
            asset = new (std::nothrow) T();
        if (!asset)
            return {};
        asset->name = name;
        if (!asset->loaded) {
            asset->damagedFile.clear();
            if (!asset->load(bytes, length, value)) {
                asset->name.clear();
                return asset;
            }
            asset->loaded = true;
        }
        if (made)
            entries_[name] = asset;
        return asset;
    }

    // Removes every entry whose asset only the cache holds, which deletes those assets.
    void purgeUnused()
    {
        scratch_.clear();
        for (const auto& [name, asset] : entries_)
            if (asset && asset->references() == 1)
                scratch_.push_back(name);
        for (const std::string& name : scratch_)
            entries_.erase(name);
        scratch_.clear();
    }

    // Drops every entry; assets nobody else holds are deleted.
    void clear() { entries_.clear(); }

    // The names of all entries, in map order.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& entry : entries_)
            out.push_back(entry.first);
        return out;
    }
    size_t size() const { return entries_.size(); }

private:
    std::map<std::string, CountedRef<T>> entries_;
    std::vector<std::string> scratch_;
};

}  // namespace Kestra
