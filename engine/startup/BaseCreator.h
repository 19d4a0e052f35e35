// Fills and empties the engine record in their fixed orders, and owns what the record points at.
#pragma once
#include "engine/base/Base.h"
#include "engine/core/CountedRef.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>

namespace Kestra {

class OpenALLibrary;
class OALSpecialChannelsProvider;
namespace Graphics2D {
class Scene2D;
}

namespace Detail {

// The 2D scene holder made at start-up; nothing reads it afterwards.
struct Scene2DHolder {
    Scene2DHolder();
    ~Scene2DHolder();

    int32_t value = 0;
    uint8_t bytes[4] = {0, 0, 0, 255};
    std::map<int32_t, CountedRef<IObject>> references;
    CountedRef<Graphics2D::Scene2D> scene;
};

// The sound list record made at start-up; nothing reads it afterwards.
struct SoundList {
    explicit SoundList(SoundDevice* device) : device(device) {}
    SoundDevice* device;
    std::list<void*> sounds;
};

// The services the engine owns outright (the singletons belong to their holders). The deleter's
// steps release them in the teardown order; nothing releases them at exit, so a process that
// leaves without main's teardown never touches the window or GL again.
struct OwnedServices {
    OwnedServices();
    ~OwnedServices();

    std::unique_ptr<Logger> logger;
    std::unique_ptr<InputManager> input;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<Scene2DHolder> scene2D;
    std::unique_ptr<Timer> timer;
    std::unique_ptr<OpenALLibrary> openAL;
    std::unique_ptr<OALSpecialChannelsProvider> channelsProvider;
    std::unique_ptr<SoundDevice> soundDevice;
    std::unique_ptr<SoundList> soundList;
    std::unique_ptr<SoundAssetsManager> soundAssets;
};
OwnedServices& ownedServices();

// Reads platform 0's window size and mode from the configuration into the window shell; a missing
// value gives a 1024 x 768 window, and says so.
void readWindowSettings();

class BaseCreator {
public:
    explicit BaseCreator(Base* base) : base(base) {}
    virtual ~BaseCreator() = default;

    virtual InputManager* createInput();
    virtual FilesystemManager* createFilesystem();
    virtual Renderer* createRenderer();
    virtual SoundDevice* createSoundDevice();
    virtual SoundAssetsManager* createSoundAssets();
    virtual Cursor* createCursor();

    // Builds every service in order. False, after a message box, when the window or the
    // OpenGL context cannot be made; the record then holds what was made so far.
    bool create();

protected:
    Base* base;
};

class BaseDeleter {
public:
    explicit BaseDeleter(Base* base) : base(base) {}
    virtual ~BaseDeleter() = default;

    virtual void destroyInput();
    virtual void destroyFilesystem();
    virtual void destroyRenderer();
    virtual void destroySoundDevice();
    virtual void destroySoundAssets();
    virtual void destroyCursor();

    // Tears every service down in order; does nothing unless the record is initialised,
    // and clears the initialised flag so a second call does nothing either.
    bool destroy();

protected:
    Base* base;
};

}  // namespace Detail
}  // namespace Kestra
