// The scene-library XML reader: values by attribute position, sections that end where they should,
// capped tile maps, and documents without a section to load.
#include "engine/graphics2d/SceneLibrary.h"

#include <gtest/gtest.h>

namespace {

using namespace Kestra;
using namespace Kestra::Graphics2D;

// Some values here cannot be taken as they stand: alpha="TRUE" is not the word true, material="7"
// is past the two materials, and t="4" is past the one texture material. The background has three
// attributes where diffuse has four, which covers a colour without its alpha.
const std::string kLibrary = R"(
<library>
  <materials>
    <material name="m0" depth="false" alpha="true" blend="true" mode="3" cull="2" front="0" shade="0"/>
    <diffuse r="10" g="20" b="30" a="40"/>
    <background r="1" g="2" b="3"/>
    <shininess v="0.5"/>
    <material name="m1" depth="true" alpha="TRUE" blend="false" mode="0" cull="0" front="1" shade="1"/>
  </materials>
  <texmaterials>
    <texmaterial name="t0" unused="9" ws="1" wt="0" kept="5" mag="1" min="3" env="1"/>
    <blendcolor r="9" g="8" b="7" a="6"/>
    <texture file="img/stone.tex"/>
  </texmaterials>
  <effects><effect/><effect/></effects>
  <appearances>
    <appearance name="a0" material="1"/>
    <texprop t="0"/>
    <appearance name="a1" material="7"/>
    <texprop t="4"/>
  </appearances>
</library>)";

// The box comes before genericcomponent because the bounds flag counts only once a volume has been
// read; with the two swapped, showBounds would stay false. The rectangle's four values differ from
// each other, as do the transform's, so a value read from the wrong position shows up.
const std::string kRectangle = R"(
<rectangle l="10" t="20" w="30" h="40">
  <aabb minx="-1" miny="-2" maxx="3" maxy="4"/>
  <genericcomponent visible="true" unused="false" bounds="true"/>
  <affinetrans2d x="5" y="6" sx="2" sy="3" r="90"></affinetrans2d>
  <appearanceinstance a="0"/>
  <texcoords l="0.25" t="0" r="0.5" b="1"/>
</rectangle>)";

// With three columns, two rows and two tiles, the valid ranges are column 0 to 2, row 0 to 1 and
// tile 0 to 1. The first two instances fit and name the same cell; the other four break one range
// each: row 2, column 3, tile 2 and row -1.
const std::string kTileMap = R"(
<tilemap c="3" r="2" w="32" h="16">
  <circle x="1" y="2" r="3"/>
  <affinetrans2d x="100" y="0" sx="1" sy="1" r="0"></affinetrans2d>
  <tiles><tile f="tiles/a.tex"/><tile f="tiles/b.tex"/></tiles>
  <mapdef>
    <tileinstance row="1" col="2" t="1"/>
    <tileinstance row="1" col="2" t="0"/>
    <tileinstance row="2" col="0" t="0"/>
    <tileinstance row="0" col="3" t="0"/>
    <tileinstance row="0" col="0" t="2"/>
    <tileinstance row="-1" col="0" t="0"/>
  </mapdef>
</tilemap>)";

// A rectangle that ends every robustness document: it must always load.
const std::string kSentinel = R"(<rectangle l="77" t="0" w="1" h="1"><affinetrans2d x="1" y="1" sx="1" sy="1" r="0"></affinetrans2d></rectangle>)";

bool read(const std::string& text, SceneDocument& out, std::string& error)
{
    return readSceneLibrary(reinterpret_cast<const uint8_t*>(text.data()), text.size(), out, error);
}

// ASSERT_TRUE cannot stand in a function that returns a value, so a refused document is recorded
// as a failure, with the reader's error and the text, and the test goes on with whatever was
// filled in.
SceneDocument readOk(const std::string& text)
{
    SceneDocument doc;
    std::string error;
    EXPECT_TRUE(read(text, doc, error)) << error << "\n" << text;
    return doc;
}

TEST(SceneLibrary, ReadsTheLibraryAndComponentsByPosition)
{
    const SceneDocument doc = readOk("<scenelib>" + kLibrary + kRectangle + kTileMap + "</scenelib>");
    ASSERT_EQ(doc.materials.size(), 2u);
    const SceneMaterial& m = doc.materials[0];
    EXPECT_FALSE(m.depthTest);
    EXPECT_TRUE(m.alphaTest);
    EXPECT_TRUE(m.blending);
    EXPECT_EQ(m.blendMode, 3);
    EXPECT_EQ(m.cullMode, 2);
    EXPECT_EQ(m.frontFace, 0);
    EXPECT_EQ(m.smoothShading, 0);
    ASSERT_TRUE(m.diffuse);
    EXPECT_EQ(m.diffuse->r, 10);
    EXPECT_EQ(m.diffuse->a, 40);
    ASSERT_TRUE(m.tint);
    EXPECT_EQ(m.tint->b, 3);
    EXPECT_EQ(m.tint->a, 0) << "a colour without alpha is transparent";
    // value_or turns an unread shininess into 0, which fails the comparison instead of reading an
    // empty optional.
    EXPECT_FLOAT_EQ(m.shininess.value_or(0), 0.5f);
    EXPECT_FALSE(m.ambient);
    EXPECT_FALSE(doc.materials[1].alphaTest) << "\"TRUE\" is not true";
    EXPECT_EQ(doc.materials[1].smoothShading, 1);

    ASSERT_EQ(doc.texMaterials.size(), 1u);
    const SceneTexMaterial& t = doc.texMaterials[0];
    EXPECT_EQ(t.wrapS, 1);
    EXPECT_EQ(t.wrapT, 0);
    // Attributes are counted from the front: name, unused, ws, wt and then kept, so the 5 in fifth
    // place becomes the third wrap mode.
    EXPECT_EQ(t.wrapR, 5);
    EXPECT_EQ(t.magFilter, 1);
    EXPECT_EQ(t.minFilter, 3);
    EXPECT_EQ(t.envMode, 1);
    EXPECT_EQ(t.blendColour->g, 8);
    EXPECT_EQ(t.texture.value_or(""), "img/stone.tex");
    EXPECT_EQ(doc.effects, 2u);

    // The second appearance names no material and is skipped, so its texprop lands on the first,
    // where an index past the list is skipped too.
    ASSERT_EQ(doc.appearances.size(), 1u);
    EXPECT_EQ(doc.appearances[0].material, 1u);
    EXPECT_EQ(doc.appearances[0].texMaterial, 0u);

    ASSERT_EQ(doc.components.size(), 2u);
    // std::get throws when the component is of another type, so this also checks that components
    // keep the document's order, rectangle first and tile map second.
    const auto& r = std::get<SceneRectangle>(doc.components[0]);
    EXPECT_FLOAT_EQ(r.left, 10);
    EXPECT_FLOAT_EQ(r.top, 20);
    EXPECT_FLOAT_EQ(r.width, 30);
    EXPECT_FLOAT_EQ(r.height, 40);
    EXPECT_EQ(r.component.volume, SceneComponent::Box);
    // A box stores its numbers as minimum x, minimum y, maximum x and maximum y.
    EXPECT_EQ(std::vector<float>(r.component.bounds, r.component.bounds + 4), (std::vector<float>{-1, -2, 3, 4}));
    EXPECT_TRUE(r.component.visible);
    EXPECT_TRUE(r.component.showBounds);
    EXPECT_TRUE(r.component.transformed);
    EXPECT_FLOAT_EQ(r.component.x, 5);
    EXPECT_FLOAT_EQ(r.component.y, 6);
    EXPECT_FLOAT_EQ(r.component.scaleX, 2);
    EXPECT_FLOAT_EQ(r.component.scaleY, 3);
    EXPECT_FLOAT_EQ(r.component.rotation, 90);
    EXPECT_EQ(r.appearance, 0u);
    ASSERT_TRUE(r.texCoords);
    EXPECT_FLOAT_EQ((*r.texCoords)[0], 0.25f);
    EXPECT_FLOAT_EQ((*r.texCoords)[2], 0.5f);

    const auto& map = std::get<SceneTileMap>(doc.components[1]);
    EXPECT_EQ(map.columns, 3u);
    EXPECT_EQ(map.rows, 2u);
    EXPECT_EQ(map.tileWidth, 32u);
    EXPECT_EQ(map.tileHeight, 16u);
    EXPECT_EQ(map.component.volume, SceneComponent::Circle);
    // For a circle the same array holds x, y and then the radius, so index 2 is r="3".
    EXPECT_FLOAT_EQ(map.component.bounds[2], 3);
    EXPECT_FLOAT_EQ(map.component.x, 100);
    EXPECT_EQ(map.tiles, (std::vector<std::string>{"tiles/a.tex", "tiles/b.tex"}));
    // Cells outside the 3 x 2 grid and tile indices past the list are skipped.
    ASSERT_EQ(map.instances.size(), 2u);
    // Both entries for row 1, column 2 are kept in the document's order: the reader does not
    // settle which tile wins, it passes on tile 1 and then tile 0.
    EXPECT_EQ(map.instances[0].tile, 1u);
    EXPECT_EQ(map.instances[1].tile, 0u);
    EXPECT_EQ(map.instances[1].row, 1u);
    EXPECT_EQ(map.instances[1].column, 2u);
}

// The first document gives the attributes unrelated names, the second gives familiar names in
// another order. With t="20" written before l="10", the first value still becomes left, so left is
// 20 and top is 10.
TEST(SceneLibrary, AttributesCountByPositionNotName)
{
    const SceneDocument renamed = readOk(R"(<s><rectangle a="10" b="20" c="30" d="40"><affinetrans2d p="1" q="2" r="3" s="4" t="5"></affinetrans2d></rectangle></s>)");
    const SceneDocument reordered = readOk(R"(<s><rectangle t="20" l="10" w="30" h="40"><affinetrans2d y="2" x="1" sx="3" sy="4" r="5"></affinetrans2d></rectangle></s>)");
    const auto& a = std::get<SceneRectangle>(renamed.components[0]);
    const auto& b = std::get<SceneRectangle>(reordered.components[0]);
    EXPECT_FLOAT_EQ(a.left, 10);
    EXPECT_FLOAT_EQ(a.top, 20);
    EXPECT_FLOAT_EQ(a.component.x, 1);
    EXPECT_FLOAT_EQ(a.component.rotation, 5);
    EXPECT_FLOAT_EQ(b.left, 20);
    EXPECT_FLOAT_EQ(b.top, 10);
    EXPECT_FLOAT_EQ(b.component.x, 2);
}

// The genericcomponent is read before there is a box, so its b="true" is dropped while v="false"
// is taken. The aabb that follows sets the volume but does not bring the flag back.
TEST(SceneLibrary, ShowBoundsNeedsAVolumeFirst)
{
    const SceneDocument doc = readOk(R"(<s><rectangle l="0" t="0" w="1" h="1">
        <genericcomponent v="false" u="true" b="true"/><aabb a="0" b="0" c="1" d="1"/>
        <affinetrans2d x="0" y="0" sx="1" sy="1" r="0"></affinetrans2d></rectangle></s>)");
    const auto& r = std::get<SceneRectangle>(doc.components[0]);
    EXPECT_FALSE(r.component.showBounds);
    EXPECT_FALSE(r.component.visible);
    EXPECT_EQ(r.component.volume, SceneComponent::Box);
}

// Each body is followed by the sentinel rectangle in the same document. If a malformed section ran
// on past its end, the sentinel would be swallowed, and the count or the last component would give
// it away.
TEST(SceneLibrary, MalformedSectionsDoNotSwallowTheRest)
{
    // A count of 2 means the body's own rectangle or tile map was loaded too; 1 means the body
    // gave no component, because it holds just a library or its tile map was refused. The
    // oversized map asks for 100000 x 100000 cells, a product of 10,000,000,000 that does not fit
    // in 32 bits.
    const struct {
        const char* why;
        std::string body;
        size_t components;  // the sentinel included
    } cases[] = {
        {"self-closing affinetrans2d", R"(<rectangle l="1" t="0" w="1" h="1"><affinetrans2d x="3" y="0" sx="1" sy="1" r="0"/><appearanceinstance a="0"/></rectangle>)", 2},
        {"missing affinetrans2d", R"(<rectangle l="1" t="0" w="1" h="1"><aabb a="0" b="0" c="1" d="1"/></rectangle>)", 2},
        {"self-closing rectangle", R"(<rectangle l="1" t="0" w="1" h="1"/>)", 2},
        {"self-closing effects and materials", R"(<library><effects/><materials/><effects><effect/></effects></library>)", 1},
        {"self-closing library", "<library/>", 1},
        {"tile map without affinetrans2d", R"(<tilemap c="2" r="2" w="8" h="8"><tiles><tile f="a"/></tiles></tilemap>)", 2},
        {"self-closing tiles and mapdef", R"(<tilemap c="2" r="2" w="8" h="8"><affinetrans2d x="0" y="0" sx="1" sy="1" r="0"/><tiles/><mapdef/></tilemap>)", 2},
        {"oversized tile map", R"(<tilemap c="100000" r="100000" w="8" h="8"><affinetrans2d x="0" y="0" sx="1" sy="1" r="0"></affinetrans2d><tiles><tile f="a"/></tiles><mapdef><tileinstance r="5" c="5" t="0"/></mapdef></tilemap>)", 1},
        {"negative tile map", R"(<tilemap c="-1" r="2" w="8" h="8"></tilemap>)", 1},
        {"end tags of unknown elements", R"(<rectangle l="1" t="0" w="1" h="1"><x><y></y></x><affinetrans2d x="0" y="0" sx="1" sy="1" r="0"><z></z></affinetrans2d></rectangle>)", 2},
        {"a stray end tag of the enclosing section", R"(<library><materials><material/></library><rectangle l="1" t="0" w="1" h="1"></rectangle>)", 2},
    };
    for (const auto& c : cases) {
        const SceneDocument doc = readOk("<scenelib>" + c.body + kSentinel + "</scenelib>");
        ASSERT_EQ(doc.components.size(), c.components) << c.why;
        // get_if gives null for another type where std::get would throw, so the case's description
        // can be printed.
        const auto* last = std::get_if<SceneRectangle>(&doc.components.back());
        ASSERT_NE(last, nullptr) << c.why;
        EXPECT_FLOAT_EQ(last->left, 77) << c.why;
        // The sentinel's own affinetrans2d must be read as well: a rectangle cut short after its
        // start tag would have the right left and still fail here.
        EXPECT_TRUE(last->component.transformed) << c.why;
    }

    // The self-closing transform still applies, and what follows it in the rectangle is read.
    const SceneDocument doc = readOk("<s>" + kLibrary + std::string(R"(<rectangle l="1" t="0" w="1" h="1"><affinetrans2d x="3" y="0" sx="1" sy="1" r="0"/><appearanceinstance a="0"/></rectangle>)") + "</s>");
    // kLibrary stands first in this document, so the instance's index 0 names an appearance that
    // exists.
    const auto& r = std::get<SceneRectangle>(doc.components[0]);
    EXPECT_FLOAT_EQ(r.component.x, 3);
    EXPECT_EQ(r.appearance, 0u);
    // A self-closing section inside the library leaves the sections after it readable.
    EXPECT_EQ(readOk(R"(<s><library><materials/><effects><effect/></effects></library></s>)").effects, 1u);
    // An oversized tile map is reported.
    EXPECT_EQ(readOk(R"(<s><tilemap c="300" r="300" w="8" h="8"/>)" + kSentinel + "</s>").skipped.size(), 1u);
}

TEST(SceneLibrary, ADocumentWithoutASectionFailsAndAnEmptySectionLoads)
{
    // The second text has materials, but outside a library, where they do not count as a section.
    // In the fourth, the rectangle's start tag is cut off before it closes.
    for (const std::string text : {"<scenelib></scenelib>", "<scenelib><unknown/><materials><material/></materials></scenelib>", "",
                                   "<scenelib><rectangle l=\"1\"", "plain text"}) {
        SceneDocument doc;
        std::string error;
        EXPECT_FALSE(read(text, doc, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    // A library whose sections are there but empty is an empty library, not a refused document; a
    // tile map too large to make is skipped, with its reason, in a document still taken.
    for (const std::string text : {"<library></library>", "<library/>",
                                   "<library><materials></materials><texmaterials/><effects></effects><appearances/></library>",
                                   R"(<s><tilemap c="9999" r="9999" w="1" h="1"/></s>)"}) {
        SceneDocument doc;
        std::string error;
        EXPECT_TRUE(read(text, doc, error)) << text << ": " << error;
        // The 9999 x 9999 map leaves no component behind, yet the read succeeds, because its
        // section was there.
        EXPECT_TRUE(doc.materials.empty() && doc.components.empty()) << text;
    }
}

}  // namespace
