// Materials, texture materials and appearances on a real context, read back with glGet.
#include "engine/render/Appearance.h"
#include "engine/render/BitmapTextureData.h"
#include "engine/render/Draw2D.h"
#include "tests/support/Screen.h"
#include "tools/content/Png.h"

#include <SDL_opengl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Texture parameters sent to OpenGL through the definition below.
int parameterCalls = 0;
}  // namespace

// This program's own glTexParameteri counts the calls, then calls libGL's.
extern "C" void glTexParameteri(GLenum target, GLenum name, GLint value)
{
    // RTLD_NEXT skips this definition and finds the next one in the library search order; calling
    // glTexParameteri by name here would recurse. The static limits the lookup to the first call.
    static const auto real = reinterpret_cast<void (*)(GLenum, GLenum, GLint)>(dlsym(RTLD_NEXT, "glTexParameteri"));
    ++parameterCalls;
    real(target, name, value);
}

namespace {

using namespace Kestra;

// For state of a single value only: a query such as GL_VIEWPORT writes four integers and would
// overrun value.
GLint integer(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// Asks the texture bound at the moment, so it tells about a material's texture only between that
// material's apply and unapply.
GLint textureParameter(GLenum name)
{
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

// The environment belongs to the active texture unit and not to the texture object, so it outlasts
// a change of binding.
GLint environment(GLenum name)
{
    GLint value = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, name, &value);
    return value;
}

// A texture uploaded from a 4 x 4 white image, marked loaded as the cache would.
CountedRef<BitmapTextureData> whiteTexture()
{
    // Sixteen opaque pixels of four bytes. The size matters to the mipmap check, which counts on a
    // chain of widths 4, 2, 1.
    Content::RgbaImage image{4, 4, std::vector<uint8_t>(4 * 4 * 4, 255)};
    const std::vector<uint8_t> png = Content::writePng(image);
    CountedRef<BitmapTextureData> texture(new BitmapTextureData());
    texture->upload(png.data(), png.size(), 0);
    texture->loaded = true;
    return texture;
}

using Materials = TestSupport::ScreenTest;

TEST_F(Materials, DefaultMaterialState)
{
    // These three start opposite to what a default material should leave, so the checks pass only
    // if apply sets them itself.
    glEnable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glShadeModel(GL_FLAT);
    CountedRef<Material> material(new Material());
    material->apply();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(integer(GL_FRONT_FACE), GL_CCW);
    EXPECT_EQ(integer(GL_SHADE_MODEL), GL_SMOOTH);
    GLfloat colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    // The default colour is opaque black, so a material meant to show a texture through modulation
    // needs its colour set.
    EXPECT_FLOAT_EQ(colour[0], 0.0f);
    EXPECT_FLOAT_EQ(colour[1], 0.0f);
    EXPECT_FLOAT_EQ(colour[2], 0.0f);
    EXPECT_FLOAT_EQ(colour[3], 1.0f);
}

TEST_F(Materials, BlendModesAndUnknownModeKeepsThePair)
{
    // The rows share one material and one context, so their order counts: mode 9 is expected to
    // show the pair that mode 4 has just set.
    const struct {
        int32_t mode;
        GLenum source;
        GLenum destination;
    } cases[] = {
        {0, GL_ONE, GL_ZERO},
        {1, GL_SRC_ALPHA, GL_ONE},
        {2, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {3, GL_DST_COLOR, GL_ZERO},
        {4, GL_DST_COLOR, GL_SRC_COLOR},
        // Not in the table: blending on, the previous pair stays.
        {9, GL_DST_COLOR, GL_SRC_COLOR},
    };
    CountedRef<Material> material(new Material());
    material->blending = true;
    for (const auto& c : cases) {
        material->blendMode = c.mode;
        material->apply();
        EXPECT_TRUE(glIsEnabled(GL_BLEND)) << c.mode;
        EXPECT_EQ(integer(GL_BLEND_SRC), GLint(c.source)) << c.mode;
        EXPECT_EQ(integer(GL_BLEND_DST), GLint(c.destination)) << c.mode;
    }
}

TEST_F(Materials, AlphaFunctionsCullingFrontFaceAndShading)
{
    // The index is the material's alphaFunc value, so the order of this array is the mapping under
    // test.
    const GLenum functions[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    CountedRef<Material> material(new Material());
    material->alphaTest = true;
    // The reference is given as a byte and reaches OpenGL as a fraction: 128 becomes 128 / 255,
    // about 0.502.
    material->alphaRef = 128;
    for (int32_t f = 0; f < 8; ++f) {
        material->alphaFunc = f;
        material->apply();
        EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
        EXPECT_EQ(integer(GL_ALPHA_TEST_FUNC), GLint(functions[f])) << f;
        GLfloat reference = 0;
        glGetFloatv(GL_ALPHA_TEST_REF, &reference);
        EXPECT_NEAR(reference, 128.0f / 255.0f, 1e-6f);
    }

    // Mode 7 expects the same faces as mode 3. The row with 0 has to come last: it turns culling
    // off and expects the face mode to stay as the row before left it.
    const struct {
        int32_t mode;
        bool enabled;
        GLenum face;
    } culls[] = {{1, true, GL_FRONT}, {2, true, GL_BACK}, {3, true, GL_FRONT_AND_BACK}, {7, true, GL_FRONT_AND_BACK}, {0, false, GL_FRONT_AND_BACK}};
    for (const auto& c : culls) {
        material->cullMode = c.mode;
        material->apply();
        EXPECT_EQ(glIsEnabled(GL_CULL_FACE), GLboolean(c.enabled)) << c.mode;
        EXPECT_EQ(integer(GL_CULL_FACE_MODE), GLint(c.face)) << c.mode;
    }

    // Both 0 and 5 give clockwise; 1 comes last, so the winding has to be switched back to
    // counter-clockwise.
    const struct {
        int32_t value;
        GLenum face;
    } fronts[] = {{0, GL_CW}, {5, GL_CW}, {1, GL_CCW}};
    for (const auto& c : fronts) {
        material->frontFace = c.value;
        material->apply();
        EXPECT_EQ(integer(GL_FRONT_FACE), GLint(c.face)) << c.value;
    }

    material->smoothShading = 0;
    material->depthTest = false;
    material->colour = {10, 20, 30, 40};
    material->apply();
    EXPECT_EQ(integer(GL_SHADE_MODEL), GL_FLAT);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    GLfloat colourF[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colourF);
    // OpenGL keeps the current colour as floats from 0 to 1, hence the scaling back to bytes and
    // the tolerance.
    EXPECT_NEAR(colourF[0] * 255.0f, 10.0f, 1e-3f);
    EXPECT_NEAR(colourF[3] * 255.0f, 40.0f, 1e-3f);
}

TEST_F(Materials, EachMaterialPassesItsOwnEmission)
{
    CountedRef<Material> first(new Material());
    CountedRef<Material> second(new Material());
    // The two emissions differ in each channel compared, so a value carried over from the first
    // material would show in the second.
    first->emissive = {10, 20, 30, 255};
    second->emissive = {200, 100, 50, 255};
    for (Material* m : {first.get(), second.get()}) {
        m->apply();
        GLint emission[4] = {};
        glGetMaterialiv(GL_FRONT, GL_EMISSION, emission);
        EXPECT_EQ(emission[0], m->emissive.r);
        EXPECT_EQ(emission[1], m->emissive.g);
        EXPECT_EQ(emission[2], m->emissive.b);
    }
}

TEST_F(Materials, TextureMaterialSetsTheBoundTexturesState)
{
    CountedRef<BitmapTextureData> texture = whiteTexture();
    CountedRef<TextureMaterial> material(new TextureMaterial());
    material->texture = texture.get();

    material->apply();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), GLint(texture->textureId()));
    // No mode has been set on the material yet, so these are the defaults: clamped, linear and
    // replacing.
    EXPECT_EQ(textureParameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(textureParameter(GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(textureParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(textureParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(environment(GL_TEXTURE_ENV_MODE), GL_REPLACE);

    // The index is the material's envMode value; 3, GL_BLEND, is the mode that uses blendColour.
    const GLint envModes[] = {GL_REPLACE, GL_MODULATE, GL_DECAL, GL_BLEND, GL_ADD};
    for (int32_t mode = 0; mode < 5; ++mode) {
        material->envMode = mode;
        material->apply();
        EXPECT_EQ(environment(GL_TEXTURE_ENV_MODE), envModes[mode]);
    }

    // Wrap values 0 and 2 are both expected to repeat, and filter value 0 means nearest.
    material->wrapS = 0;
    material->wrapT = 2;
    material->magFilter = 0;
    material->minFilter = 0;
    material->apply();
    EXPECT_EQ(textureParameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(textureParameter(GL_TEXTURE_WRAP_T), GL_REPEAT);
    EXPECT_EQ(textureParameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(textureParameter(GL_TEXTURE_MAG_FILTER), GL_NEAREST);

    // Trilinear minification: mipmaps are built so the texture stays complete.
    material->minFilter = 5;
    material->apply();
    EXPECT_EQ(textureParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    // Level 2 of a texture 4 wide is 1 wide. Had the mipmaps not been built, the level would not
    // exist and its width would read 0.
    GLint level2Width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 2, GL_TEXTURE_WIDTH, &level2Width);
    EXPECT_EQ(level2Width, 1);

    // Unapply both turns texturing off and unbinds, so the texture's parameters have to be read
    // before it.
    material->unapply();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), 0);
}

TEST_F(Materials, ATextureKeepsItsModesSoOnlyChangesReachOpenGL)
{
    CountedRef<BitmapTextureData> texture = whiteTexture();
    CountedRef<TextureMaterial> material(new TextureMaterial());
    material->texture = texture.get();
    material->wrapS = 0;
    material->minFilter = 0;
    material->magFilter = 0;

    // Reset only after the upload, which may send parameters of its own; from here the count
    // covers what apply and bind send.
    parameterCalls = 0;
    material->apply();
    EXPECT_EQ(parameterCalls, 3) << "wrap s, both filters; wrap t is already clamped";
    // Unbinding does not change the parameters held by a texture object, so applying the same
    // modes again has nothing to send.
    material->unapply();
    material->apply();
    material->unapply();
    material->apply();
    EXPECT_EQ(parameterCalls, 3) << "drawn again with the modes it has";
    EXPECT_EQ(textureParameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(textureParameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST);

    // Text and tile maps filter the same texture linearly; the material gets its own modes back.
    {
        Draw2D::BlendedTexturedQuads quads;
        // The texture's record of its modes has to follow this change. If it still said nearest,
        // the next apply would see nothing to do and leave the linear filters in force.
        quads.bind(*texture);
        EXPECT_EQ(textureParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
        EXPECT_EQ(textureParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        EXPECT_EQ(textureParameter(GL_TEXTURE_WRAP_S), GL_REPEAT) << "wrapping is left alone";
    }
    material->apply();
    EXPECT_EQ(textureParameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(textureParameter(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    // Three from the first apply, two for the filters set by bind, and two for the material
    // setting them back. Wrapping adds none, as it did not change.
    EXPECT_EQ(parameterCalls, 3 + 2 + 2);
    material->unapply();

    // A new upload starts from the modes every texture is made with.
    const std::vector<uint8_t> png = Content::writePng({1, 1, {1, 2, 3, 255}});
    // The new texture object does not inherit the old one's parameters, so the recorded modes must
    // start afresh too. With the old record kept, apply would skip the wrap mode and GL_REPEAT
    // would be missing.
    texture->release();
    texture->upload(png.data(), png.size(), 0);
    material->apply();
    EXPECT_EQ(textureParameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(textureParameter(GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(textureParameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    material->unapply();
}

TEST_F(Materials, TwoBlendTextureMaterialsPassTheirOwnColour)
{
    CountedRef<BitmapTextureData> texture = whiteTexture();
    CountedRef<TextureMaterial> first(new TextureMaterial());
    CountedRef<TextureMaterial> second(new TextureMaterial());
    first->texture = texture.get();
    second->texture = texture.get();
    // Mode 3 is GL_BLEND. Both materials share one texture, so the colour has to come from the
    // material being applied and cannot be kept with the texture.
    first->envMode = second->envMode = 3;
    first->blendColour = {10, 20, 30, 40};
    second->blendColour = {250, 150, 50, 255};
    for (TextureMaterial* m : {first.get(), second.get()}) {
        m->apply();
        GLint colour[4] = {};
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, colour);
        EXPECT_EQ(colour[0], m->blendColour.r);
        EXPECT_EQ(colour[1], m->blendColour.g);
        EXPECT_EQ(colour[2], m->blendColour.b);
        EXPECT_EQ(colour[3], m->blendColour.a);
        m->unapply();
    }
}

TEST_F(Materials, TexturesNotLoadedOrNotUploaded)
{
    CountedRef<TextureMaterial> material(new TextureMaterial());
    CountedRef<BitmapTextureData> texture(new BitmapTextureData());
    material->texture = texture.get();

    // Not loaded: nothing changes, even texturing left on stays on.
    glEnable(GL_TEXTURE_2D);
    // GL_ADD is neither OpenGL's initial mode nor the material's default, so finding it afterwards
    // shows that apply did not touch the environment.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
    material->apply();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(environment(GL_TEXTURE_ENV_MODE), GL_ADD);
    // Unapply has to make the same loaded check as apply; for a loaded texture it would turn
    // texturing off.
    material->unapply();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));

    // Loaded but never uploaded: texturing is turned off and no texture is bound.
    texture->loaded = true;
    material->apply();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), 0);
    // Binding an unused name creates a texture object in a compatibility context, so this also
    // shows that the id standing for no texture was not passed to a bind.
    EXPECT_FALSE(glIsTexture(BitmapTextureData::kNoTexture));
}

// Records apply and unapply into a shared log, in place of the material kind it stands for.
template <class Kind>
class Recording : public Kind {
public:
    Recording(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
    // Neither override calls the one in Kind, so no OpenGL call is made and the test below can run
    // without a window or context.
    void apply() override { log.push_back("apply " + name); }
    void unapply() override { log.push_back("unapply " + name); }

private:
    // A reference to the test's own vector, which has to outlive the recorder.
    std::vector<std::string>& log;
    std::string name;
};

TEST(Appearance, AppliesMaterialUnitsAscendingThenExtraAndUnappliesExtraFirst)
{
    std::vector<std::string> log;
    CountedRef<Appearance> appearance(new Appearance());
    // The parts are assigned out of order and unit 2 stays empty, so the order in the log comes
    // from Appearance, which has to skip the gap.
    appearance->extra = new Recording<IMaterial>(log, "extra");
    appearance->textureUnits[3] = new Recording<TextureMaterial>(log, "unit3");
    appearance->textureUnits[0] = new Recording<TextureMaterial>(log, "unit0");
    appearance->textureUnits[1] = new Recording<TextureMaterial>(log, "unit1");
    appearance->material = new Recording<Material>(log, "material");
    appearance->apply();
    appearance->unapply();
    // Unapplying is not a plain mirror of applying: extra goes first and the material last, but
    // the units run in ascending order both times.
    EXPECT_EQ(log, (std::vector<std::string>{"apply material", "apply unit0", "apply unit1", "apply unit3", "apply extra",
                                             "unapply extra", "unapply unit0", "unapply unit1", "unapply unit3",
                                             "unapply material"}));

    // Without a material or extra, only the units run.
    log.clear();
    // Both parts are optional, so apply has to step over a null one and still reach the units.
    appearance->material = nullptr;
    appearance->extra = nullptr;
    appearance->apply();
    EXPECT_EQ(log, (std::vector<std::string>{"apply unit0", "apply unit1", "apply unit3"}));
}

}  // namespace
