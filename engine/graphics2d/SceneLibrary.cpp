// The scene-library XML reader.
#include "engine/graphics2d/SceneLibrary.h"

#include "engine/files/XmlReader.h"

#include <cstring>
#include <functional>
#include <memory>

namespace Kestra::Graphics2D {

namespace {

// Turns scene-library XML into a SceneDocument in one forward pass. readSceneLibrary resets the
// document, opens the markup and has SceneLibraryReader::read look for sections; each section then
// consumes the reader up to its own end. Nested sections share a stack of open names and the name
// being closed, through which the end tag of an outer section also ends the inner ones. Indices
// are checked against the entries read so far, so a list has to come before whatever refers to it.
bool named(const char* name, const char* expected)
{
    return name && std::strcmp(name, expected) == 0;
}

// Keeps references to the reader and the document, so both must outlive it.
class SceneLibraryReader {
public:
    SceneLibraryReader(XmlReader& reader, SceneDocument& out) : reader(reader), out(out) {}

    // Walks the document, running the section of every "library", "rectangle" and "tilemap".
    void read()
    {
        while (reader.read()) {
            // Unknown elements are passed over but their children are still visited, so a wrapping
            // root element does not hide the sections inside it.
            if (reader.nodeType() != XmlReader::Element)
                continue;
            const char* name = reader.nodeName();
            if (named(name, "library"))
                readLibrary();
            else if (named(name, "rectangle"))
                readRectangle();
            else if (named(name, "tilemap"))
                readTileMap();
            else
                continue;
            ++sectionsRun;
            closing.clear();  // an end tag outside every section ends nothing here
        }
    }

    // How many "library", "rectangle" and "tilemap" sections the document held, empty ones too.
    int sectionsRun = 0;

private:
    // Runs the section whose start tag the reader stands on, handing each element inside it to
    // `element`. Returns when the section ends: at once for a self-closing start tag, at its own
    // end tag, or at the end tag of a section that encloses it (which then ends as well).
    void section(const std::function<void(const char*)>& element)
    {
        // Copied, because the name is needed after the reader has moved on to other nodes.
        const std::string name = reader.nodeName();
        if (reader.isEmptyElement())
            return;
        open.push_back(name);
        runUntilEnd(element);
        open.pop_back();
    }

    // Needs the section's name on top of `open`. The callback may itself run a nested section and
    // so move the reader far ahead. If "library" and "materials" are open and the end tag of
    // "library" comes first, `closing` becomes "library": the loop for "materials" stops and
    // leaves it set, then the loop for "library" stops, finds its own name and clears it.
    void runUntilEnd(const std::function<void(const char*)>& element)
    {
        while (closing.empty() && reader.read()) {
            if (reader.nodeType() == XmlReader::Element) {
                element(reader.nodeName());
            } else if (reader.nodeType() == XmlReader::ElementEnd) {
                const char* name = reader.nodeName();
                // Searched from the innermost section outwards. An end tag that matches no open
                // section, such as that of a single "material", is ignored.
                for (auto it = open.rbegin(); it != open.rend(); ++it)
                    if (*it == name) {
                        closing = name;
                        break;
                    }
            }
        }
        // Cleared only by the section it names; while it is still set, the enclosing loops stop as
        // well.
        if (closing == open.back())
            closing.clear();
    }

    // Only the exact text "true" counts; a missing attribute is false.
    bool flag(int index) const { return named(reader.attribute(index), "true"); }
    int integer(int index) const { return reader.attributeAsInt(index); }
    float number(int index) const { return reader.attributeAsFloat(index); }
    ColourRGBA colour() const
    {
        // Each channel keeps the low eight bits of its integer, so 300 is stored as 44.
        return {uint8_t(integer(0)), uint8_t(integer(1)), uint8_t(integer(2)), uint8_t(integer(3))};
    }
    // An index attribute that names an entry of a list of `size` entries.
    std::optional<size_t> index(int position, size_t size) const
    {
        // With 3 entries, 0 to 2 are accepted. Scene2D::load uses the stored indices without
        // testing them again, so this check is what keeps them in range.
        const int value = integer(position);
        if (value < 0 || size_t(value) >= size)
            return std::nullopt;
        return size_t(value);
    }

    void readLibrary()
    {
        // The lists may come in any order as far as this dispatch goes, but an appearance can only
        // refer to materials and texture materials already read.
        section([&](const char* name) {
            if (named(name, "materials"))
                readMaterials();
            else if (named(name, "texmaterials"))
                readTexMaterials();
            else if (named(name, "effects"))
                readEffects();
            else if (named(name, "appearances"))
                readAppearances();
        });
    }

    void readMaterials()
    {
        section([&](const char* name) {
            if (named(name, "material")) {
                SceneMaterial m;
                // The values used start at attribute 1; attribute 0 is not read.
                m.depthTest = flag(1);
                m.alphaTest = flag(2);
                m.blending = flag(3);
                m.blendMode = integer(4);
                m.cullMode = integer(5);
                m.frontFace = integer(6);
                // Any value other than 0 becomes 1.
                m.smoothShading = integer(7) == 0 ? 0 : 1;
                out.materials.push_back(m);
                return;
            }
            // A colour or shininess ahead of the first material has nothing to belong to.
            if (out.materials.empty())
                return;
            // Children of a "material" arrive through this same callback, since a material is not
            // a section of its own. They therefore go to the material added last.
            SceneMaterial& last = out.materials.back();
            if (named(name, "ambient"))
                last.ambient = colour();
            else if (named(name, "specular"))
                last.specular = colour();
            else if (named(name, "diffuse"))
                last.diffuse = colour();
            else if (named(name, "emissive"))
                last.emissive = colour();
            else if (named(name, "background"))
                last.tint = colour();
            else if (named(name, "shininess"))
                last.shininess = number(0);
        });
    }

    void readTexMaterials()
    {
        section([&](const char* name) {
            if (named(name, "texmaterial")) {
                SceneTexMaterial t;
                // The values used start at attribute 2.
                t.wrapS = integer(2);
                t.wrapT = integer(3);
                t.wrapR = integer(4);
                t.magFilter = integer(5);
                t.minFilter = integer(6);
                t.envMode = integer(7);
                out.texMaterials.push_back(t);
                return;
            }
            if (out.texMaterials.empty())
                return;
            // As with materials, child elements belong to the entry added last. A "texture"
            // without attribute 0 leaves the path as it was.
            if (named(name, "blendcolor"))
                out.texMaterials.back().blendColour = colour();
            else if (named(name, "texture") && reader.attribute(0))
                out.texMaterials.back().texture = reader.attribute(0);
        });
    }

    void readEffects()
    {
        section([&](const char* name) {
            // Effects are only counted; nothing of their content is kept.
            if (named(name, "effect"))
                ++out.effects;
        });
    }

    void readAppearances()
    {
        section([&](const char* name) {
            if (named(name, "appearance")) {
                // An appearance without a valid material is not added and takes no index.
                if (auto material = index(1, out.materials.size()))
                    out.appearances.push_back({*material, std::nullopt});
            } else if (named(name, "texprop") && !out.appearances.empty()) {
                if (auto texMaterial = index(0, out.texMaterials.size()))
                    out.appearances.back().texMaterial = texMaterial;
            }
        });
    }

    // The component elements right after a rectangle's or tile map's start tag, up to the end of
    // "affinetrans2d". False when the rectangle or tile map itself ended meanwhile.
    bool readComponent(SceneComponent& c)
    {
        // Set once the transform has ended, which hands the rest of the rectangle or tile map back
        // to the caller's own loop.
        bool transformEnded = false;
        auto element = [&](const char* name) {
            if (named(name, "genericcomponent")) {
                c.visible = flag(0);
                // The bounds flag is taken only if a volume came earlier; otherwise showBounds
                // keeps its value.
                if (c.volume != SceneComponent::NoVolume)
                    c.showBounds = flag(2);
            } else if (named(name, "aabb") || named(name, "circle")) {
                const bool box = named(name, "aabb");
                c.volume = box ? SceneComponent::Box : SceneComponent::Circle;
                // A circle fills three values and zeroes the fourth, so nothing stays from a box
                // read before it. The last volume wins.
                for (int i = 0; i < 4; ++i)
                    c.bounds[i] = i < (box ? 4 : 3) ? number(i) : 0.0f;
            } else if (named(name, "affinetrans2d")) {
                // Read before anything else, while the reader still stands on the start tag that
                // carries the attributes.
                readTransform(c);
                if (reader.isEmptyElement())
                    transformEnded = true;
                else
                    open.push_back("affinetrans2d");
            }
        };
        // A stack deeper than this means the transform's start tag has been met and its end tag is
        // still awaited.
        const size_t depth = open.size();
        while (!transformEnded && closing.empty() && reader.read()) {
            if (reader.nodeType() == XmlReader::Element) {
                element(reader.nodeName());
            } else if (reader.nodeType() == XmlReader::ElementEnd) {
                const char* name = reader.nodeName();
                // Tested ahead of the general search, because this end tag finishes the component
                // elements without closing the rectangle or tile map.
                if (open.size() > depth && named(name, "affinetrans2d")) {
                    transformEnded = true;
                    break;
                }
                for (auto it = open.rbegin(); it != open.rend(); ++it)
                    if (*it == name) {
                        closing = name;
                        break;
                    }
            }
        }
        // Drops a transform still on the stack, so that the top is again the rectangle or tile map
        // for the comparison below.
        open.resize(depth);
        // The rectangle or tile map ended before its transform did. Returning false keeps the
        // caller from running its own loop, which would read on into the elements that follow.
        if (!closing.empty() && closing == open.back()) {
            closing.clear();
            return false;
        }
        // Also false when the input ran out before the transform ended.
        return closing.empty() && transformEnded;
    }

    void readTransform(SceneComponent& c)
    {
        // Lets the loader tell a transform that was given from the default values.
        c.transformed = true;
        c.x = number(0);
        c.y = number(1);
        c.scaleX = number(2);
        c.scaleY = number(3);
        c.rotation = number(4);
    }

    void readRectangle()
    {
        SceneRectangle r;
        // Attributes are read first, since they belong to the start tag and the reader leaves it
        // below.
        r.left = number(0);
        r.top = number(1);
        r.width = number(2);
        r.height = number(3);
        if (!reader.isEmptyElement()) {
            open.push_back("rectangle");
            if (readComponent(r.component)) {
                runUntilEnd([&](const char* name) {
                    if (named(name, "appearanceinstance")) {
                        // An index that names no appearance leaves an earlier valid one in place.
                        if (auto appearance = index(0, out.appearances.size()))
                            r.appearance = appearance;
                    } else if (named(name, "texcoords")) {
                        r.texCoords = std::array<float, 4>{number(0), number(1), number(2), number(3)};
                    }
                });
            }
            open.pop_back();
        }
        // Added even when it was self-closing or ended early, with defaults for whatever it did
        // not set.
        out.components.emplace_back(std::move(r));
    }

    void readTileMap()
    {
        SceneTileMap map;
        const int columns = integer(0), rows = integer(1);
        map.tileWidth = uint32_t(integer(2));
        map.tileHeight = uint32_t(integer(3));
        // The product is taken in 64 bits. 4096 x 16 gives 65536 cells and fits; 300 x 300 gives
        // 90000 and does not, though both sides are within the limit.
        const bool fits = columns >= 0 && rows >= 0 && uint32_t(columns) <= kMaxTileMapSide &&
                          uint32_t(rows) <= kMaxTileMapSide && uint64_t(columns) * uint64_t(rows) <= kMaxTileMapCells;
        // With zero columns and rows, readMapDef drops every instance of a map that does not fit,
        // while its elements are still walked to the end.
        map.columns = fits ? uint32_t(columns) : 0;
        map.rows = fits ? uint32_t(rows) : 0;
        if (!reader.isEmptyElement()) {
            open.push_back("tilemap");
            if (readComponent(map.component)) {
                runUntilEnd([&](const char* name) {
                    if (named(name, "tiles"))
                        readTiles(map);
                    else if (named(name, "mapdef"))
                        readMapDef(map);
                });
            }
            open.pop_back();
        }
        if (!fits) {
            out.skipped.push_back("a tile map of " + std::to_string(columns) + " x " + std::to_string(rows) +
                                  " cells: at most " + std::to_string(kMaxTileMapSide) + " a side and " +
                                  std::to_string(kMaxTileMapCells) + " cells");
            return;
        }
        out.components.emplace_back(std::move(map));
    }

    void readTiles(SceneTileMap& map)
    {
        section([&](const char* name) {
            // A tile without a path still takes a place in the list, so the indices of the tiles
            // after it do not shift.
            if (named(name, "tile"))
                map.tiles.emplace_back(reader.attribute(0) ? reader.attribute(0) : "");
        });
    }

    void readMapDef(SceneTileMap& map)
    {
        section([&](const char* name) {
            if (!named(name, "tileinstance"))
                return;
            const int row = integer(0), column = integer(1);
            // Checked against the tiles read so far, so a "mapdef" placed before "tiles" yields no
            // instances.
            const auto tile = index(2, map.tiles.size());
            // An instance outside the grid is dropped: in a map of 10 columns the last valid
            // column is 9.
            if (row < 0 || column < 0 || uint32_t(row) >= map.rows || uint32_t(column) >= map.columns || !tile)
                return;
            map.instances.push_back({uint32_t(row), uint32_t(column), *tile});
        });
    }

    XmlReader& reader;
    SceneDocument& out;
    // The sections open at the moment, outermost first.
    std::vector<std::string> open;
    // The name of the open section whose end tag was met, until that section has returned.
    std::string closing;
};

}  // namespace

bool readSceneLibrary(const uint8_t* bytes, size_t length, SceneDocument& out, std::string& error)
{
    // Starts from an empty document, so nothing from an earlier read remains, even when this one
    // fails.
    out = SceneDocument{};
    std::unique_ptr<XmlReader> reader = XmlReader::create(bytes, length, &error);
    if (!reader)
        return false;
    SceneLibraryReader library(*reader, out);
    library.read();
    // A document is taken once it holds one of the three sections, even one with nothing in it
    // (a library of no materials yet loads as an empty library).
    if (library.sectionsRun == 0) {
        error = "no library, rectangle or tile map in it";
        return false;
    }
    return true;
}

}  // namespace Kestra::Graphics2D
