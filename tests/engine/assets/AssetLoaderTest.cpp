// The asset caches and the loader's load-by-name sequence, with counted fake assets over an
// in-memory file system.
#include "engine/assets/AssetLoader.h"
#include "engine/core/IAssetData.h"
#include "engine/graphics2d/TextureAtlasData.h"
#include "tests/engine/assets/MemoryFilesystem.h"

#include <gtest/gtest.h>

using namespace Kestra;

namespace {

// An asset that counts its instances and loads; bytes starting with "!" fail to load, those
// starting with "#" are damaged (the load fails naming the file), and "@name" loads the asset
// "name" from inside its own load.
class FakeAsset : public IAssetData {
public:
    FakeAsset() { ++live; }
    ~FakeAsset() override { --live; }

    bool load(const uint8_t* bytes, size_t length, int32_t value) override
    {
        ++loads;
        lastValue = value;
        text.assign(reinterpret_cast<const char*>(bytes), length);
        if (!text.empty() && text[0] == '@') {
            nestedSawOutermost = loader->outermostLoad();
            inner = loader->load(*cache, text.substr(1), value);
            return inner && inner->loaded;
        }
        if (!text.empty() && text[0] == '#')
            damagedFile = name;
        return text.empty() || (text[0] != '!' && text[0] != '#');
    }
    void unload() override
    {
        ++unloads;
        inner = nullptr;
    }

    std::string text;
    int loads = 0;
    int unloads = 0;
    int32_t lastValue = -1;
    bool nestedSawOutermost = true;
    CountedRef<FakeAsset> inner;

    static inline int live = 0;
    static inline AssetLoader* loader = nullptr;
    static inline AssetsManager<FakeAsset>* cache = nullptr;
};

class AssetLoading : public ::testing::Test {
protected:
    AssetLoading()
    {
        loader.filesystem = &files;
        loader.enabled = true;
        FakeAsset::loader = &loader;
        FakeAsset::cache = &cache;
        FakeAsset::live = 0;
        add("a.fake", "alpha");
        add("b.fake", "beta");
        add("bad.fake", "!broken");
    }
    ~AssetLoading() override
    {
        cache.clear();
        EXPECT_EQ(FakeAsset::live, 0) << "every asset is freed once the cache lets go";
    }

    void add(const std::string& name, const std::string& text) { files.files[name].assign(text.begin(), text.end()); }
    CountedRef<FakeAsset> load(const std::string& name, int32_t value = 0) { return loader.load(cache, name, value); }

    TestSupport::MemoryFilesystem files;
    AssetLoader loader;
    AssetsManager<FakeAsset> cache;
};

}  // namespace

TEST_F(AssetLoading, OneNameGivesOneSharedObjectReadOnce)
{
    CountedRef<FakeAsset> first = load("a.fake", 7);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->loaded);
    EXPECT_EQ(first->name, "a.fake");
    EXPECT_EQ(first->lastValue, 7);
    EXPECT_EQ(first->references(), 2);  // the cache and the caller
    CountedRef<FakeAsset> second = load("a.fake");
    EXPECT_EQ(second.get(), first.get());
    EXPECT_EQ(first->references(), 3);
    EXPECT_EQ(files.opened["a.fake"], 1);
    EXPECT_EQ(first->loads, 1);

    // "\" and "/" name one file, so they share one entry.
    add("dir/c.fake", "gamma");
    EXPECT_EQ(load("dir\\c.fake").get(), load("dir/c.fake").get());
    EXPECT_EQ(cache.size(), 2u);

    EXPECT_FALSE(load("missing.fake"));
    loader.enabled = false;
    EXPECT_FALSE(load("a.fake"));
    EXPECT_EQ(loader.textures(), nullptr);
}

TEST_F(AssetLoading, PurgeFreesOnlyWhatNobodyElseHolds)
{
    CountedRef<FakeAsset> held = load("a.fake");
    load("b.fake");
    EXPECT_EQ(FakeAsset::live, 2);
    cache.purgeUnused();
    EXPECT_EQ(FakeAsset::live, 1);
    EXPECT_EQ(cache.find("a.fake"), held.get());
    EXPECT_EQ(cache.find("b.fake"), nullptr);
    held = nullptr;
    EXPECT_EQ(FakeAsset::live, 1) << "released assets stay cached until the next purge";
    cache.purgeUnused();
    EXPECT_EQ(FakeAsset::live, 0);
}

TEST_F(AssetLoading, AFailedLoadRecoversThenComesBackUnloadedAndUncached)
{
    CountedRef<FakeAsset> held = load("a.fake");
    load("b.fake");
    CountedRef<FakeAsset> bad = load("bad.fake");
    ASSERT_TRUE(bad);
    EXPECT_FALSE(bad->loaded);
    EXPECT_EQ(bad->name, "");
    EXPECT_EQ(bad->references(), 1) << "the caller holds the only reference";
    EXPECT_EQ(cache.find("bad.fake"), nullptr);
    // The recovery purged the unused asset and reloaded the held one in place.
    EXPECT_EQ(cache.find("b.fake"), nullptr);
    EXPECT_EQ(held->loads, 2);
    EXPECT_EQ(held->unloads, 1);
    EXPECT_TRUE(held->loaded);
    EXPECT_EQ(held->name, "a.fake");
    // Three attempts: first, after the purge, after the reload; each one freed.
    EXPECT_EQ(FakeAsset::live, 2);
    bad = nullptr;
    EXPECT_EQ(FakeAsset::live, 1);

    // The next load reads the file again.
    int reads = files.opened["bad.fake"];
    load("bad.fake");
    EXPECT_EQ(files.opened["bad.fake"], reads + 1);
    EXPECT_EQ(FakeAsset::live, 1);

    // Without retries the failed asset comes back at once and nothing else is touched.
    loader.noRetry = true;
    EXPECT_FALSE(load("bad.fake")->loaded);
    EXPECT_EQ(held->loads, 3);
}

// Damaged bytes would fail every retry: the asset comes back at once, naming the file, and the
// assets cached meanwhile are neither purged nor reloaded.
TEST_F(AssetLoading, ALoadThatFailsOnDamagedBytesIsNotRetried)
{
    add("damaged.fake", "#flipped bits");
    CountedRef<FakeAsset> held = load("a.fake");
    load("b.fake");
    CountedRef<FakeAsset> damaged = load("damaged.fake");
    ASSERT_TRUE(damaged);
    EXPECT_FALSE(damaged->loaded);
    EXPECT_EQ(damaged->damagedFile, "damaged.fake");
    EXPECT_EQ(damaged->loads, 1) << "tried once";
    EXPECT_EQ(FakeAsset::live, 3) << "no second asset was made for a retry";
    EXPECT_EQ(cache.find("damaged.fake"), nullptr);
    EXPECT_EQ(held->loads, 1) << "nothing was reloaded";
    EXPECT_NE(cache.find("b.fake"), nullptr) << "nothing was purged";

    // A cached asset whose file was damaged, then mended, between two reloads names the damage
    // only while it lasts.
    add("a.fake", "#flipped bits");
    EXPECT_FALSE(loader.reloadAll(cache, 0));
    EXPECT_EQ(held->damagedFile, "a.fake");
    add("a.fake", "mended");
    EXPECT_TRUE(loader.reloadAll(cache, 0));
    EXPECT_TRUE(held->loaded);
    EXPECT_EQ(held->damagedFile, "");
}

TEST_F(AssetLoading, ReloadAllKeepsIdentitiesAndStopsAtTheFirstBadFile)
{
    CountedRef<FakeAsset> a = load("a.fake");
    CountedRef<FakeAsset> b = load("b.fake");
    add("a.fake", "alpha two");
    EXPECT_TRUE(loader.reloadAll(cache, 3));
    EXPECT_EQ(cache.find("a.fake"), a.get());
    EXPECT_EQ(a->text, "alpha two");
    EXPECT_EQ(a->lastValue, 3);
    EXPECT_TRUE(a->loaded);

    add("a.fake", "!now broken");
    EXPECT_FALSE(loader.reloadAll(cache, 0));
    EXPECT_FALSE(a->loaded);
    EXPECT_FALSE(b->loaded) << "assets after the bad file stay unloaded";
    EXPECT_EQ(b->name, "");
    // A cached but unloaded asset is handed out as it is.
    EXPECT_EQ(load("b.fake").get(), b.get());
}

TEST_F(AssetLoading, NestedLoadsKnowTheyAreNestedAndTheFlagIsRestoredOnEveryPath)
{
    add("outer.fake", "@a.fake");
    add("outer-bad.fake", "@bad.fake");
    add("outer-missing.fake", "@missing.fake");
    CountedRef<FakeAsset> outer = load("outer.fake");
    ASSERT_TRUE(outer->loaded);
    EXPECT_FALSE(outer->nestedSawOutermost);
    EXPECT_EQ(outer->inner.get(), cache.find("a.fake"));
    EXPECT_TRUE(loader.outermostLoad());

    for (const char* name : {"outer-bad.fake", "outer-missing.fake", "missing.fake", "a.fake"}) {
        load(name);
        EXPECT_TRUE(loader.outermostLoad()) << name;
    }
    outer = nullptr;
    cache.purgeUnused();
    cache.purgeUnused();  // the inner asset is freed once the outer one is gone
    EXPECT_EQ(FakeAsset::live, 0);
}

// An atlas whose image is missing fails, holds no texture, and is returned uncached.
TEST(AtlasLoading, AMissingImageFailsTheAtlas)
{
    TestSupport::MemoryFilesystem files;
    AssetLoader* loader = AssetLoader::instance();
    loader->filesystem = &files;
    loader->enabled = true;
    const uint8_t atl[] = {'a', 't', 'l', 1, 1, 0, 0, 0, 5, 'n', '.', 't', 'e', 'x',
                           0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    files.files["atlas/A.atl"].assign(std::begin(atl), std::end(atl));
    CountedRef<TextureAtlasData> atlas = loader->loadAtlas("atlas/A.atl");
    ASSERT_TRUE(atlas);
    EXPECT_FALSE(atlas->loaded);
    EXPECT_FALSE(atlas->texture);
    EXPECT_EQ(atlas->frames.size(), 1u);
    EXPECT_EQ(*atlas->frame(0), FrameRect{});
    EXPECT_EQ(atlas->references(), 1);
    EXPECT_EQ(loader->atlases()->size(), 0u);
    // The atlas file is read once; the retries reuse its bytes.
    EXPECT_EQ(files.opened["n.tex"], 0);
    EXPECT_EQ(files.opened["atlas/A.atl"], 1);
    AssetLoader::destroy();
}
