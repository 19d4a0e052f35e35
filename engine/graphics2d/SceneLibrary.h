// Scene-library XML: a library of materials, texture materials, effects and appearances, then
// rectangles and tile maps with their component elements. Values are read by attribute position,
// not by name. This reader turns a document into plain descriptions; Scene2D::load builds them.
#pragma once
#include "engine/render/Material.h"
#include "engine/render/TextureMaterial.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Kestra::Graphics2D {

struct SceneMaterial {
    bool depthTest = true;
    bool alphaTest = false;
    bool blending = false;
    int32_t blendMode = Material::BlendAlpha;
    int32_t cullMode = Material::CullNone;
    int32_t frontFace = Material::FrontCounterClockwise;
    int32_t smoothShading = 1;
    std::optional<ColourRGBA> ambient, specular, diffuse, emissive, tint;
    std::optional<float> shininess;
};

struct SceneTexMaterial {
    int32_t wrapS = 0;
    int32_t wrapT = 0;
    int32_t wrapR = 0;  // kept, not used in drawing
    int32_t magFilter = 0;
    int32_t minFilter = 0;
    int32_t envMode = TextureMaterial::EnvReplace;
    std::optional<ColourRGBA> blendColour;
    std::optional<std::string> texture;  // pack path
};

struct SceneAppearance {
    size_t material = 0;                // index into the materials
    std::optional<size_t> texMaterial;  // on texture unit 0: a later texprop replaces an earlier one
};

// What the component elements set, in document order folded together.
struct SceneComponent {
    bool visible = true;
    bool showBounds = false;
    enum Volume { NoVolume, Box, Circle } volume = NoVolume;
    float bounds[4] = {0, 0, 0, 0};  // box: minX, minY, maxX, maxY; circle: centre x, centre y, radius
    bool transformed = false;
    float x = 0, y = 0, scaleX = 1, scaleY = 1, rotation = 0;
};

struct SceneRectangle {
    float left = 0, top = 0, width = 0, height = 0;
    SceneComponent component;
    std::optional<size_t> appearance;
    std::optional<std::array<float, 4>> texCoords;  // left, top, right, bottom
};

struct SceneTileInstance {
    uint32_t row = 0;
    uint32_t column = 0;
    size_t tile = 0;  // index into the tile map's tile files
};

struct SceneTileMap {
    uint32_t columns = 0, rows = 0, tileWidth = 0, tileHeight = 0;
    SceneComponent component;
    std::vector<std::string> tiles;  // texture pack paths
    // In document order; a later instance for a cell replaces an earlier one.
    std::vector<SceneTileInstance> instances;
};

struct SceneDocument {
    std::vector<SceneMaterial> materials;
    std::vector<SceneTexMaterial> texMaterials;
    size_t effects = 0;
    std::vector<SceneAppearance> appearances;
    // Rectangles and tile maps in the order the scene receives them.
    std::vector<std::variant<SceneRectangle, SceneTileMap>> components;
    // What was skipped, one line each (an oversized tile map, for instance).
    std::vector<std::string> skipped;
};

// A tile map may have at most this many cells, and this many columns or rows.
inline constexpr uint64_t kMaxTileMapCells = 65536;
inline constexpr uint32_t kMaxTileMapSide = 4096;

// Reads a document. A section ends at its own end tag, at the end tag of an element that encloses
// it, or at once when it is written self-closing; a component's elements end at the end tag of
// "affinetrans2d" (or a self-closing one) or of its rectangle or tile map. Elements a section does
// not know are skipped, and so are elements whose index names no entry. False, with the reason,
// when the markup is refused or the document holds no "library", "rectangle" or "tilemap" (one
// with nothing in it is taken).
bool readSceneLibrary(const uint8_t* bytes, size_t length, SceneDocument& out, std::string& error);

}  // namespace Kestra::Graphics2D
