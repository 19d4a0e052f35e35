// Reference counting, the class tree, the type registry, singletons and scene nodes.
#include "engine/core/CameraOrtho.h"
#include "engine/core/CountedRef.h"
#include "engine/core/Node.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Singleton.h"
#include "engine/core/TypeRegistry.h"
#include "engine/graphics2d/Font.h"
#include "engine/graphics2d/Scene2D.h"
#include "engine/graphics2d/Shapes.h"
#include "engine/graphics2d/String2D.h"
#include "engine/graphics2d/TextureAtlasData.h"
#include "engine/graphics2d/TileMap.h"
#include "engine/render/Appearance.h"
#include "engine/render/BitmapTextureData.h"
#include "engine/render/Material.h"
#include "engine/render/TextureMaterial.h"
#include "engine/sound/OggSoundChannel.h"
#include "engine/sound/OggSoundFile.h"
#include "engine/sound/SoundChannel.h"
#include "engine/sound/SoundSource.h"
#include "engine/sound/WavSoundFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Kestra::CountedRef;
using Kestra::IObject;

namespace {

// Pins the ownership rules of the object model: when a counted reference deletes its object, and
// what the registry, singleton, nodes and scene manager delete in their turn. It also checks that
// class descriptors link to the right parents. Objects start with a count of 0, so a test makes
// one with new and either hands it to an owner or deletes it itself. Helpers such as Tracked
// report their destruction through a pointer to a variable in the test, which has to outlive them.
struct Tracked : IObject {
    explicit Tracked(int* deaths) : deaths(deaths) {}
    ~Tracked() override { ++*deaths; }
    int* deaths;
    CountedRef<Tracked> child;
};

// Both forms are tried, from the raw pointer and from the reference itself. Releasing before
// counting would take the count from 1 to 0 and delete the object still in use.
TEST(CountedRef, SelfAssignmentChangesNoCount)
{
    int deaths = 0;
    CountedRef<Tracked> ref(new Tracked(&deaths));
    CountedRef<Tracked>& same = ref;
    ref = ref.get();
    ref = same;
    EXPECT_EQ(ref->references(), 1);
    EXPECT_EQ(deaths, 0);
}

TEST(CountedRef, NewObjectIsCountedBeforeTheOldIsReleased)
{
    int deaths = 0;
    auto* parent = new Tracked(&deaths);
    parent->child = new Tracked(&deaths);  // held only through the parent
    Tracked* child = parent->child.get();

    CountedRef<Tracked> ref(parent);
    // Counting the child first takes it to 2; releasing the parent then destroys the parent's own
    // reference and leaves 1. In the other order the child would be gone before it was counted.
    ref = child;  // releases the parent, whose last reference to the child goes with it
    EXPECT_EQ(deaths, 1);
    ASSERT_EQ(ref.get(), child);
    EXPECT_EQ(child->references(), 1);
    ref = nullptr;
    EXPECT_EQ(deaths, 2);
}

// An object that was never counted stands at 0, so one release takes it below zero and must still
// delete it. A test for exactly zero would leak it.
TEST(CountedRef, AnyReleaseToZeroOrBelowDeletes)
{
    int deaths = 0;
    // A raw object (count 0) released once.
    (new Tracked(&deaths))->release();
    EXPECT_EQ(deaths, 1);
    // The last reference going away.
    { CountedRef<Tracked> ref(new Tracked(&deaths)); }
    EXPECT_EQ(deaths, 2);
    // An object no reference ever held is left to its maker.
    Tracked raw(&deaths);
    // This one lives on the stack, so no counted reference may be made to it: the last release
    // would call delete on it. Its own destructor adds to deaths only after the checks.
    EXPECT_EQ(raw.references(), 0);
}

TEST(CountedRef, VectorCountsEachElement)
{
    int deaths = 0;
    auto* a = new Tracked(&deaths);
    auto* b = new Tracked(&deaths);
    // The initializer list holds three references of its own while the vector is built. They are
    // gone by the end of the statement, so the count is 3 and not 6.
    std::vector<CountedRef<Tracked>> refs{a, a, a};
    EXPECT_EQ(a->references(), 3);
    refs[0] = b;
    EXPECT_EQ(a->references(), 2);
    EXPECT_EQ(b->references(), 1);
    // The vector is now b, a, a. Erasing the middle element assigns the last one down over it, and
    // that assignment must leave a single count for a.
    refs.erase(refs.begin() + 1);
    EXPECT_EQ(a->references(), 1);
    // The argument is an element of the same vector, which may reallocate during the call. The
    // copies and moves have to balance, so b ends at 2.
    refs.push_back(refs[0]);
    EXPECT_EQ(b->references(), 2);
    refs.clear();
    EXPECT_EQ(deaths, 2);
}

// IObject behind another base: the reference goes through the IObject part.
struct Other {
    virtual ~Other() = default;
    double payload[3] = {1, 2, 3};
};
// Other comes first and has data and a virtual destructor, so the IObject part does not start at
// the object's own address.
struct Mixed : Other, IObject {
    explicit Mixed(int* deaths) : deaths(deaths) {}
    ~Mixed() override { ++*deaths; }
    int* deaths;
};

TEST(CountedRef, IObjectAsSecondBaseUsesThatPart)
{
    int deaths = 0;
    auto* mixed = new Mixed(&deaths);
    IObject* part = mixed;
    // Without differing addresses the rest would prove nothing about the pointer conversion.
    ASSERT_NE(static_cast<void*>(part), static_cast<void*>(mixed));
    {
        // Both references must count on the same IObject part, hence 2. Treating the Mixed pointer
        // as an IObject without converting it would touch Other's memory instead, which the
        // payload check is there to notice.
        CountedRef<Mixed> ref(mixed);
        CountedRef<IObject> base(mixed);
        EXPECT_EQ(part->references(), 2);
        EXPECT_EQ(mixed->payload[2], 3);
    }
    EXPECT_EQ(deaths, 1);
}

TEST(TypeDescriptor, ClassTree)
{
    using Kestra::TypeDescriptor;
    // `kind` holds for the class itself and for its ancestors, `exactly` only for the class
    // itself.
    struct Case {
        const TypeDescriptor* descriptor;
        const TypeDescriptor* target;
        bool kind;
        bool exactly;
    };
    const TypeDescriptor* ortho = &Kestra::CameraOrtho::staticType();
    const TypeDescriptor* camera = &Kestra::Camera::staticType();
    const TypeDescriptor* node = &Kestra::Node::staticType();
    const TypeDescriptor* object = &IObject::staticType();
    const TypeDescriptor* scenes = &Kestra::SceneManager::staticType();
    // The pairs run in both directions: a CameraOrtho is a kind of Camera, but a Camera is not a
    // kind of CameraOrtho. SceneManager and Node share only the root.
    const Case cases[] = {
        {ortho, ortho, true, true},    {ortho, camera, true, false}, {ortho, node, true, false},
        {ortho, object, true, false},  {ortho, scenes, false, false}, {camera, ortho, false, false},
        {node, camera, false, false},  {scenes, object, true, false}, {scenes, node, false, false},
        {object, object, true, true},  {object, node, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IObject::isKindOf(c.descriptor, c.target), c.kind) << c.descriptor << " " << c.target;
        EXPECT_EQ(TypeDescriptor::isExactly(c.descriptor, c.target), c.exactly);
    }
    // IObject is the top of the tree, the one descriptor here that is expected to have no parent.
    EXPECT_EQ(object->parent, nullptr);

    // Through a base pointer, objects answer with their own class's descriptor.
    Kestra::CameraOrtho camera2D("ortho");
    // The static type is only IObject, so the answer has to come from the object itself through a
    // virtual call.
    const IObject& asObject = camera2D;
    EXPECT_EQ(asObject.typeDescriptor(), ortho);
    EXPECT_TRUE(asObject.isKindOf(node));
    EXPECT_FALSE(asObject.isKindOf(scenes));
    Kestra::SceneManager manager;
    EXPECT_EQ(static_cast<const IObject&>(manager).typeDescriptor(), scenes);
}

// Every engine class names its parent in the class tree.
TEST(TypeDescriptor, EachClassHasItsParent)
{
    using namespace Kestra;
    using namespace Kestra::Graphics2D;
    // A class that declared no staticType() of its own would quietly use its base's. Material
    // would then answer with IMaterial's descriptor, whose parent is IObject, and its row would
    // fail. A new engine class needs a row here to be covered.
    const struct {
        const char* name;
        const TypeDescriptor* descriptor;
        const TypeDescriptor* parent;
    } cases[] = {
        {"Appearance", &Appearance::staticType(), &IObject::staticType()},
        {"IMaterial", &IMaterial::staticType(), &IObject::staticType()},
        {"Material", &Material::staticType(), &IMaterial::staticType()},
        {"TextureMaterial", &TextureMaterial::staticType(), &IMaterial::staticType()},
        {"ICompoundObject", &ICompoundObject::staticType(), &IObject::staticType()},
        {"IComponent2D", &IComponent2D::staticType(), &ICompoundObject::staticType()},
        {"IShape2D", &IShape2D::staticType(), &IComponent2D::staticType()},
        {"TileMap", &TileMap::staticType(), &IComponent2D::staticType()},
        {"String2D", &String2D::staticType(), &IShape2D::staticType()},
        {"Circle2D", &Circle2D::staticType(), &IShape2D::staticType()},
        {"Line2D", &Line2D::staticType(), &IShape2D::staticType()},
        {"Rectangle2D", &Rectangle2D::staticType(), &IShape2D::staticType()},
        {"IAssetData", &IAssetData::staticType(), &IObject::staticType()},
        {"ITexture", &ITexture::staticType(), &IAssetData::staticType()},
        {"BitmapTextureData", &BitmapTextureData::staticType(), &IAssetData::staticType()},
        {"Scene2D", &Scene2D::staticType(), &IAssetData::staticType()},
        {"Font", &Font::staticType(), &IAssetData::staticType()},
        {"TextureAtlasData", &TextureAtlasData::staticType(), &IAssetData::staticType()},
        {"Node", &Node::staticType(), &IObject::staticType()},
        {"Camera", &Camera::staticType(), &Node::staticType()},
        {"SoundSource", &SoundSource::staticType(), &Node::staticType()},
        {"SoundListener", &SoundListener::staticType(), &Node::staticType()},
        {"CameraOrtho", &CameraOrtho::staticType(), &Camera::staticType()},
        {"OALSoundSource", &OALSoundSource::staticType(), &SoundSource::staticType()},
        {"OALSoundListener", &OALSoundListener::staticType(), &SoundListener::staticType()},
        {"SceneManager", &SceneManager::staticType(), &IObject::staticType()},
        {"Sound", &Sound::staticType(), &IObject::staticType()},
        {"OggSoundFile", &OggSoundFile::staticType(), &Sound::staticType()},
        {"WavSoundFile", &WavSoundFile::staticType(), &Sound::staticType()},
        {"SoundChannel", &SoundChannel::staticType(), &IObject::staticType()},
        {"WavSoundChannel", &WavSoundChannel::staticType(), &SoundChannel::staticType()},
        {"OggSoundChannel", &OggSoundChannel::staticType(), &SoundChannel::staticType()},
    };
    // Parents are compared by address, so each class must have one descriptor that stays in place;
    // the name only labels a failure.
    for (const auto& c : cases)
        EXPECT_EQ(c.descriptor->parent, c.parent) << c.name;
}

TEST(TypeRegistry, RegistersEachClassOnce)
{
    // Registering a class again must leave the count as it was, so callers need not check first.
    Kestra::TypeRegistry registry;
    registry.registerNode();
    registry.registerNode();
    EXPECT_EQ(registry.creatorCount(), 1u);
    registry.registerSceneManager();
    registry.registerSceneManager();
    EXPECT_EQ(registry.creatorCount(), 2u);

    const Kestra::TypeCreator* nodes = registry.creatorFor(&Kestra::Node::staticType());
    ASSERT_NE(nodes, nullptr);
    IObject* made = nodes->create();
    // Checked before the cast below, because static_cast does not verify the type.
    ASSERT_EQ(made->typeDescriptor(), &Kestra::Node::staticType());
    EXPECT_EQ(static_cast<Kestra::Node*>(made)->name, "Node");
    // No counted reference ever held this object, so the test deletes it directly.
    delete made;

    const Kestra::TypeCreator* managers = registry.creatorFor(&Kestra::SceneManager::staticType());
    ASSERT_NE(managers, nullptr);
    made = managers->create();
    ASSERT_EQ(made->typeDescriptor(), &Kestra::SceneManager::staticType());
    // A created manager already has its root node, with no further call to set it up.
    EXPECT_EQ(static_cast<Kestra::SceneManager*>(made)->getRoot()->name, "theRootNode");
    delete made;

    // Camera derives from Node, which is registered, yet Node's creator is not offered for it: the
    // lookup does not fall back to a base class.
    EXPECT_EQ(registry.creatorFor(&Kestra::Camera::staticType()), nullptr);
}

// Writes its id to the list when destroyed, which turns the order of deletion into something a
// test can compare. The list must outlive the registry. These creators are never asked to create,
// so null will do.
struct RecordingCreator : Kestra::TypeCreator {
    RecordingCreator(std::vector<int>* deleted, int id) : deleted(deleted), id(id) {}
    ~RecordingCreator() override { deleted->push_back(id); }
    IObject* create() const override { return nullptr; }
    std::vector<int>* deleted;
    int id;
};

TEST(TypeRegistry, DeletesItsCreatorsInRegistrationOrder)
{
    std::vector<int> deleted;
    {
        Kestra::TypeRegistry registry;
        registry.add(&Kestra::SceneManager::staticType(), new RecordingCreator(&deleted, 1));
        registry.add(&Kestra::Node::staticType(), new RecordingCreator(&deleted, 2));
        // A second creator for a registered class is not kept.
        registry.add(&Kestra::Node::staticType(), new RecordingCreator(&deleted, 3));
        // The registry owns what it is given, even when it does not keep it: the third creator is
        // deleted inside add, while the first two are still alive.
        EXPECT_EQ(deleted, std::vector<int>{3});
        EXPECT_EQ(registry.creatorCount(), 2u);
    }
    // Leaving the block destroyed the registry, so 1 and 2 follow the 3 already there.
    EXPECT_EQ(deleted, (std::vector<int>{3, 1, 2}));
}

// `made` and `deleted` are static and run on across instances, while `initialised` belongs to one
// object and starts again at 0 with each new one.
struct Service {
    Service() { ++made; }
    ~Service() { ++deleted; }
    void initialise() { ++initialised; }
    static inline int made = 0;
    static inline int deleted = 0;
    int initialised = 0;
};
// A type of its own gives it a singleton pointer apart from Service's. It still adds to Service's
// static counts, so those are not checked again once it is in use.
struct InitialisedService : Service {};

TEST(Singleton, BuiltOnceDestroyedAndClearedOnce)
{
    using S = Kestra::Singleton<Service>;
    EXPECT_EQ(S::existing(), nullptr);
    Service* first = S::instance();
    EXPECT_EQ(S::instance(), first);
    EXPECT_EQ(Service::made, 1);
    // The default policy only constructs; initialise() is not called.
    EXPECT_EQ(first->initialised, 0);

    S::destroy();
    EXPECT_EQ(Service::deleted, 1);
    // The pointer has to be cleared as well as the object deleted, or the second destroy() would
    // delete it twice.
    EXPECT_EQ(S::existing(), nullptr);
    S::destroy();  // nothing left to delete
    EXPECT_EQ(Service::deleted, 1);

    // A later use makes a fresh instance rather than handing out the freed one.
    EXPECT_NE(S::instance(), nullptr);
    EXPECT_EQ(Service::made, 2);
    S::destroy();

    using I = Kestra::Singleton<InitialisedService, Kestra::Creators::CreateInitialize>;
    // The first call builds and initialises the object. The second returns the same one, so the
    // count stays at 1 and does not reach 2.
    I::instance();
    EXPECT_EQ(I::instance()->initialised, 1);
    // One pointer per class, whichever policy asks.
    EXPECT_EQ((Kestra::Singleton<InitialisedService>::existing()), I::existing());
    I::destroy();
}

// A node that reports its destruction, so a test can see whether a whole subtree went with its
// parent.
struct CountedNode : Kestra::Node {
    CountedNode(const char* name, int* deaths) : Node(name), deaths(deaths) {}
    ~CountedNode() override { ++*deaths; }
    int* deaths;
};

TEST(Node, StartsWithIdentityTransformsAndOwnsItsChildren)
{
    int deaths = 0;
    auto* node = new Kestra::Node();
    EXPECT_EQ(node->name, "Node");
    EXPECT_EQ(node->references(), 0);
    for (const Kestra::Transform* t : {&node->local, &node->world}) {
        EXPECT_EQ(t->position.x + t->position.y + t->position.z, 0.0f);
        EXPECT_EQ(t->scale.x * t->scale.y * t->scale.z, 1.0f);
        // A quaternion with w at 1 and the rest at 0 is no rotation.
        EXPECT_EQ(t->rotation.w, 1.0f);
        EXPECT_EQ(t->rotation.x + t->rotation.y + t->rotation.z, 0.0f);
    }
    auto* child = new CountedNode("child", &deaths);
    child->addChild(new CountedNode("grandchild", &deaths));
    node->addChild(child);
    node->addChild(new CountedNode("second", &deaths));
    ASSERT_EQ(node->getChildren().size(), 2u);
    // Deleted directly, as its count is 0 and no reference holds it. The node itself is not
    // counted in deaths, so 3 stands for the child, the grandchild and the second child.
    delete node;
    EXPECT_EQ(deaths, 3);

    // A scene manager owns its root.
    auto* manager = new Kestra::SceneManager();
    manager->getRoot()->addChild(new CountedNode("scenery", &deaths));
    delete manager;
    // The scenery node adds one to the 3 before, which shows that the root was deleted and took
    // its children with it.
    EXPECT_EQ(deaths, 4);
}

}  // namespace
