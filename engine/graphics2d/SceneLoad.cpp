// Loading a scene from scene-library XML: the read document becomes materials, appearances,
// rectangles and tile maps.
#include "engine/render/TextureSource.h"
#include "engine/graphics2d/Scene2D.h"
#include "engine/graphics2d/SceneLibrary.h"
#include "engine/graphics2d/Shapes.h"
#include "engine/graphics2d/TileMap.h"
#include "engine/platform/LogSink.h"
#include "engine/render/BitmapTextureData.h"


namespace Kestra::Graphics2D {

namespace {

// The texture of that pack path when it loads; null otherwise.
CountedRef<ITexture> loadedTexture(const std::string& path)
{
    TextureSource* source = TextureSource::current();
    CountedRef<ITexture> texture = source ? source->textureNamed(path, 0) : nullptr;
    // A texture that was found but is not loaded counts as absent, so callers have to deal with
    // one case only, null.
    return texture && texture->loaded ? texture : CountedRef<ITexture>();
}

// Copies what the document gave onto a new component. Without a volume or a transform in the
// document, the component keeps those it was constructed with.
void applyComponent(const SceneComponent& c, IComponent2D& component)
{
    if (c.volume == SceneComponent::Box)
        component.setVolume(std::make_unique<AABB2D>(c.bounds[0], c.bounds[1], c.bounds[2], c.bounds[3]));
    else if (c.volume == SceneComponent::Circle)
        component.setVolume(std::make_unique<BoundingCircle2D>(c.bounds[0], c.bounds[1], c.bounds[2]));
    component.visible = c.visible;
    component.showBounds = c.showBounds;
    if (c.transformed) {
        component.setPosition(c.x, c.y);
        component.setScale(c.scaleX, c.scaleY);
        component.setRotation(c.rotation);
    }
}

}  // namespace

// The whole document is read before the scene is touched, so a refused one leaves the items as
// they were. The objects are then built in the order of their references: materials and texture
// materials, appearances, components. New items are appended to those already in the scene.
bool Scene2D::load(const uint8_t* bytes, size_t length, int32_t)
{
    SceneDocument document;
    std::string error;
    if (!readSceneLibrary(bytes, length, document, error)) {
        Platform::logf(Platform::LogStream::Output, "Could not load scene: [file : %s] [reason : %s]\n", name.c_str(), error.c_str());
        return false;
    }
    // Skipped parts are reported but do not make the load fail.
    for (const std::string& skipped : document.skipped)
        Platform::logf(Platform::LogStream::Output, "Scene %s: skipped %s\n", name.c_str(), skipped.c_str());

    // Holds one material for each description, in the same order, so that the document's indices
    // work on this list directly. The two lists below follow the same rule.
    std::vector<CountedRef<Material>> materials;
    for (const SceneMaterial& m : document.materials) {
        CountedRef<Material> material = new Material();
        material->depthTest = m.depthTest;
        material->alphaTest = m.alphaTest;
        material->blending = m.blending;
        material->blendMode = m.blendMode;
        material->cullMode = m.cullMode;
        material->frontFace = m.frontFace;
        material->smoothShading = m.smoothShading;
        // A colour or shininess the document leaves out keeps the value the new Material came
        // with.
        material->ambient = m.ambient.value_or(material->ambient);
        material->specular = m.specular.value_or(material->specular);
        material->diffuse = m.diffuse.value_or(material->diffuse);
        material->emissive = m.emissive.value_or(material->emissive);
        material->colour = m.tint.value_or(material->colour);
        material->shininess = m.shininess.value_or(material->shininess);
        materials.push_back(material);
    }
    std::vector<CountedRef<TextureMaterial>> texMaterials;
    for (const SceneTexMaterial& t : document.texMaterials) {
        CountedRef<TextureMaterial> unit = new TextureMaterial();
        unit->wrapS = t.wrapS;
        unit->wrapT = t.wrapT;
        unit->wrapR = t.wrapR;
        unit->magFilter = t.magFilter;
        unit->minFilter = t.minFilter;
        unit->envMode = t.envMode;
        unit->blendColour = t.blendColour.value_or(unit->blendColour);
        // Without a path the unit's texture is left alone; a path that does not load sets it to
        // null, and the unit still keeps its place in the list.
        if (t.texture)
            unit->texture = loadedTexture(*t.texture);
        texMaterials.push_back(unit);
    }
    std::vector<CountedRef<Appearance>> appearances;
    for (const SceneAppearance& a : document.appearances) {
        CountedRef<Appearance> appearance = new Appearance();
        // The reader stores only indices it has checked against its lists, so neither lookup here
        // tests the range.
        appearance->material = materials[a.material];
        if (a.texMaterial)
            appearance->textureUnits[0] = texMaterials[*a.texMaterial];
        appearances.push_back(appearance);
    }

    // Document order becomes the order of the scene's items, and so the order in which they are
    // drawn.
    for (const auto& entry : document.components) {
        if (const auto* r = std::get_if<SceneRectangle>(&entry)) {
            CountedRef<Rectangle2D> rectangle = new Rectangle2D();
            rectangle->left = r->left;
            rectangle->top = r->top;
            rectangle->width = r->width;
            rectangle->height = r->height;
            applyComponent(r->component, *rectangle);
            if (r->appearance)
                rectangle->appearance = appearances[*r->appearance];
            // Without texture coordinates the rectangle keeps the texture rectangle it was
            // constructed with.
            if (r->texCoords)
                rectangle->textureRect = {(*r->texCoords)[0], (*r->texCoords)[1], (*r->texCoords)[2], (*r->texCoords)[3]};
            // The scene's list takes its own counted reference, so the rectangle lives on after
            // the local one goes.
            addChild(rectangle.get());
        } else if (const auto* m = std::get_if<SceneTileMap>(&entry)) {
            CountedRef<TileMap> map = new TileMap();
            // A grid that is refused drops this map alone; the remaining components are still
            // added.
            if (!map->createGrid(m->columns, m->rows, m->tileWidth, m->tileHeight))
                continue;
            applyComponent(m->component, *map);
            std::vector<CountedRef<ITexture>> tiles;
            // Textures that fail to load go in as null, which keeps each position equal to the
            // tile index in the instances.
            for (const std::string& path : m->tiles)
                tiles.push_back(loadedTexture(path));
            // Each cell gets a Tile of its own, while cells with the same tile index share one
            // texture. The instances run in document order, so the last one for a cell is set
            // last.
            for (const SceneTileInstance& cell : m->instances) {
                auto tile = std::make_unique<Tile>();
                tile->texture = tiles[cell.tile];
                // The column goes first here, although the document gives the row first.
                map->setTile(cell.column, cell.row, std::move(tile));
            }
            addChild(map.get());
        }
    }
    // Missing textures and refused grids do not change the result; false is returned only for a
    // document that could not be read.
    return true;
}

}  // namespace Kestra::Graphics2D
