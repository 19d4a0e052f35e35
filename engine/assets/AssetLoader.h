// The asset loader: textures, fonts and atlases by file name, read through the engine's file system.
#pragma once

namespace Kestra {

class FilesystemManager;

class AssetLoader {
public:
    FilesystemManager* filesystem = nullptr;
    bool enabled = false;
};

}  // namespace Kestra
