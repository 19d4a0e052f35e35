// Fuzz target: the scene-library XML reader.
#include "engine/graphics2d/SceneLibrary.h"

// Reads the bytes as a scene document and, when the reader accepts them, follows the indices
// between its tables, from components to appearances to materials, trapping on one out of range. A
// refused input ends the run with no further check.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Kestra::Graphics2D::SceneDocument document;
    std::string error;
    if (!Kestra::Graphics2D::readSceneLibrary(data, size, document, error))
        return 0;
    // Every index the reader keeps names an entry, and every tile lies inside a capped grid.
    for (const auto& appearance : document.appearances)
        if (appearance.material >= document.materials.size() ||
            (appearance.texMaterial && *appearance.texMaterial >= document.texMaterials.size()))
            __builtin_trap();
    for (const auto& component : document.components) {
        if (const auto* map = std::get_if<Kestra::Graphics2D::SceneTileMap>(&component)) {
            // Widened before multiplying, so that a huge grid cannot wrap round to a small
            // product: 65536 by 65536 would give 0 in 32 bits.
            if (uint64_t(map->columns) * map->rows > Kestra::Graphics2D::kMaxTileMapCells)
                __builtin_trap();
            for (const auto& cell : map->instances)
                if (cell.row >= map->rows || cell.column >= map->columns || cell.tile >= map->tiles.size())
                    __builtin_trap();
        } else if (const auto* rect = std::get_if<Kestra::Graphics2D::SceneRectangle>(&component)) {
            // The appearance is optional, so a rectangle without one passes.
            if (rect->appearance && *rect->appearance >= document.appearances.size())
                __builtin_trap();
        }
    }
    return 0;
}
