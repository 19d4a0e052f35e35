// The asset loader reading from files held in memory for the length of a test, and the game's main
// font built into them exactly as the content compiler builds it.
#pragma once
#include "engine/assets/AssetLoader.h"
#include "engine/graphics2d/Font.h"
#include "tests/engine/assets/MemoryFilesystem.h"
#include "tools/content/modules/FontModule.h"

#include <fstream>
#include <iterator>
#include <string>

namespace TestSupport {

struct MemoryAssets {
    MemoryAssets() : loader(Kestra::AssetLoader::instance()), previous(loader->filesystem) { loader->filesystem = &files; }
    // Empties the caches and gives the loader its file system back.
    ~MemoryAssets()
    {
        loader->shutdown();
        loader->filesystem = previous;
    }
    MemoryAssets(const MemoryAssets&) = delete;
    MemoryAssets& operator=(const MemoryAssets&) = delete;

    void add(const std::string& name, const std::string& text) { files.files[name].assign(text.begin(), text.end()); }

    // Builds data/font/<name>.fontdef into "font/<name>.fnt" and its page; false when it fails.
    bool addFont(const std::string& dataFolder, const std::string& name)
    {
        std::ifstream source(dataFolder + "/font/" + name + ".fontdef", std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(source), {}};
        std::vector<Content::ContentFile> built;
        Content::Report report;
        if (!Content::FontModule().compile({"font/" + name + ".fontdef", bytes}, built, report))
            return false;
        for (auto& file : built)
            files.files[file.path] = std::move(file.bytes);
        return true;
    }

    // The game's main font, built from its source and loaded; null when either fails.
    Kestra::CountedRef<Kestra::Font> mainFont(const std::string& dataFolder)
    {
        if (!addFont(dataFolder, "duzazad_font"))
            return nullptr;
        Kestra::CountedRef<Kestra::Font> font = loader->loadFont("font/duzazad_font.fnt");
        return font && font->loaded ? font : nullptr;
    }

    MemoryFilesystem files;
    Kestra::AssetLoader* loader;
    Kestra::FilesystemManager* previous;
};

}  // namespace TestSupport
