// The engine record's creator and deleter, installed before main runs, and the services they own.
#include "engine/startup/BaseCreator.h"

#include "engine/assets/AssetLoader.h"
#include "engine/base/IGame.h"
#include "engine/base/Logger.h"
#include "engine/base/Timer.h"
#include "engine/config/Config.h"
#include "engine/core/Singleton.h"
#include "engine/core/TypeRegistry.h"
#include "engine/files/CompressedFilesystemManager.h"
#include "engine/graphics2d/Scene2D.h"
#include "engine/gui/GUIMessageBox.h"
#include "engine/input/InputManager.h"
#include "engine/platform/ExecutableFolder.h"
#include "engine/platform/LogSink.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/WindowShell.h"
#include "engine/render/RendererWin.h"
#include "engine/sound/OALSoundDevice.h"
#include "engine/sound/OpenALLibrary.h"
#include "engine/sound/PCSoundAssetsManager.h"
#include "engine/sound/SoundDeviceList.h"

namespace Kestra {

namespace {
using LogTargetSingleton = Singleton<LogTarget>;
using FilesystemSingleton = Singleton<CompressedFilesystemManager>;
using ConfigSingleton = Singleton<Config>;

// The record's creator and deleter exist before main runs.
struct Installed {
    // Both objects take the engine record when they are constructed, so getBase() has to work
    // during static initialisation.
    Detail::BaseCreator creator{getBase()};
    Detail::BaseDeleter deleter{getBase()};
    Installed()
    {
        getBase()->creator = &creator;
        getBase()->deleter = &deleter;
    }
    ~Installed()
    {
        // Clears the pointer only while it still refers to this object, so a creator or deleter
        // installed in its place is left alone.
        if (getBase()->creator == &creator)
            getBase()->creator = nullptr;
        if (getBase()->deleter == &deleter)
            getBase()->deleter = nullptr;
    }
} installed;

void sendToGame(Event& event)
{
    // The game is in the record only while runGame() runs it; events that arrive before or after
    // are dropped.
    if (IGame* game = getBase()->gameObject)
        game->onEvent(event);
}
}  // namespace

namespace Detail {

OwnedServices::OwnedServices() = default;
OwnedServices::~OwnedServices() = default;

OwnedServices& ownedServices()
{
    // Deliberately never destroyed: see OwnedServices.
    static OwnedServices* services = new OwnedServices();
    return *services;
}

// Needs the configuration loaded, and runs before the renderer is made, because createRenderer()
// takes its size and mode from the window state filled here.
void readWindowSettings()
{
    WindowState& s = windowState();
    s.windowWidth = WindowState{}.windowWidth;
    s.windowHeight = WindowState{}.windowHeight;
    s.windowFullscreen = false;
    const Config* config = getBase()->config;
    const auto width = config ? config->getInt(PlatformPC, "width") : std::nullopt;
    const auto height = config ? config->getInt(PlatformPC, "height") : std::nullopt;
    const auto fullscreen = config ? config->getBool(PlatformPC, "fullscreen") : std::nullopt;
    // The three values are taken together or not at all: a width of 1280 with no height leaves
    // both at their defaults and the window not fullscreen.
    if (width && height && fullscreen && *width > 0 && *height > 0) {
        s.windowWidth = *width;
        s.windowHeight = *height;
        s.windowFullscreen = *fullscreen;
    } else {
        Platform::logf(Platform::LogStream::Error,
                       "config/config.xml gives no window size and mode: using a 1024x768 window\n");
    }
}

Scene2DHolder::Scene2DHolder() : scene(new Graphics2D::Scene2D()) {}

Scene2DHolder::~Scene2DHolder()
{
    // The references go before the scene. Left to the implicit member destruction, the scene would
    // go first, since it is declared last.
    references.clear();
    scene = nullptr;
}

// Sets up the window side before the input manager, which is built on the window handle. A null
// result makes create() stop with an error box.
InputManager* BaseCreator::createInput()
{
    readWindowSettings();
    setEventReceiver(sendToGame);
    if (!registerWindowClass())
        return nullptr;
    auto* input = new InputManagerWin(Platform::display().window());
    base->impl->inputWin = input;
    return input;
}

FilesystemManager* BaseCreator::createFilesystem()
{
    // The archives lie beside the program, whatever folder it was started from.
    FilesystemSingleton::instance()->setArchiveFolder(Platform::executableFolder());
    return FilesystemSingleton::instance();
}

Renderer* BaseCreator::createRenderer()
{
    registerWindowClass();
    const WindowState& s = windowState();
    auto renderer = std::make_unique<RendererWin>(Platform::display().window(), s.windowWidth, s.windowHeight,
                                                  s.windowFullscreen);
    // Frames that would draw what the last one drew are skipped unless the configuration says no.
    const Config* config = base->config;
    renderer->skipStillFrames = config ? config->getBool(PlatformPC, "skipStillFrames").value_or(true) : true;
    // An invalid renderer is still owned by the unique_ptr, so returning null also deletes it.
    return renderer->valid() ? renderer.release() : nullptr;
}

// Opens the sound library, picks a device and links the special channels provider to it. Any
// standard exception on the way is logged and gives null, which create() accepts as a silent game.
SoundDevice* BaseCreator::createSoundDevice()
{
    OwnedServices& owned = ownedServices();
    BaseImpl* impl = base->impl;
    std::unique_ptr<OALSoundDevice> device;
    try {
        owned.openAL = std::make_unique<OpenALLibrary>(kOpenALLibraryName);
        SoundDeviceList list(owned.openAL.get());
        SoundDeviceInfo request;
        request.maxSources = 16;
        device.reset(owned.openAL->createDevice(list.selectDevice(request, 1, 0, 1)));
    } catch (const std::exception& e) {
        Platform::logf(Platform::LogStream::Error, "No sound device (%s): the game runs silent\n", e.what());
        // The device is assigned in the last step of the try block, so after a failure only the
        // library is left to release.
        owned.openAL.reset();
        return nullptr;
    }
    owned.channelsProvider = std::make_unique<OALSpecialChannelsProvider>(device.get());
    device->setSpecialChannelsProvider(owned.channelsProvider.get());
    // Publishes plain pointers for other code; ownedServices() keeps the ownership.
    // createSoundAssets() reads the library from here, so it has to run after this method.
    if (impl) {
        impl->openAL = owned.openAL.get();
        impl->channelsProvider = owned.channelsProvider.get();
    }
    // Ownership passes to create(), which stores the device in ownedServices().
    return device.release();
}

SoundAssetsManager* BaseCreator::createSoundAssets()
{
    return new PCSoundAssetsManager(base->filesystem, base->impl ? base->impl->openAL : nullptr);
}

Cursor* BaseCreator::createCursor()
{
    return CursorSingleton::instance();
}

// Each service is stored first in its owner and then as a plain pointer in the record, where later
// steps look it up. The order follows those needs: the configuration is read through the
// filesystem, the window settings come from the configuration, and the sound list and assets use
// what the sound device step left.
bool BaseCreator::create()
{
    OwnedServices& owned = ownedServices();
    base->impl = BaseImplSingleton::instance();
    base->logTarget = LogTargetSingleton::instance();
    owned.logger = std::make_unique<Logger>(base->logTarget);
    base->logger = owned.logger.get();
    base->filesystem = createFilesystem();
    base->config = ConfigSingleton::instance();
    // A missing file leaves the window settings unset, a damaged one those it does not hold; the
    // window then opens at 1024 x 768.
    if (!base->config->load(*base->filesystem, "config/config.xml"))
        Platform::logf(Platform::LogStream::Error, "config/config.xml is missing from the config archive or damaged\n");
    owned.input.reset(createInput());
    base->input = owned.input.get();
    if (!base->input) {
        Platform::showErrorBox("Error", "Could not create the game window.");
        return false;
    }
    base->cursor = createCursor();
    base->assetLoader = AssetLoader::instance();
    // The loader gets its filesystem before it is enabled.
    base->assetLoader->filesystem = base->filesystem;
    base->assetLoader->enabled = true;
    // Comes after createInput(), which read the window settings and registered the window class.
    owned.renderer.reset(createRenderer());
    base->renderer = owned.renderer.get();
    if (!base->renderer) {
        Platform::showErrorBox("Error", "Could not create an OpenGL context for the game window.");
        return false;
    }
    owned.scene2D = std::make_unique<Scene2DHolder>();
    base->scene2D = owned.scene2D.get();
    owned.timer = std::make_unique<Timer>();
    base->timer = owned.timer.get();
    owned.soundDevice.reset(createSoundDevice());
    base->soundDevice = owned.soundDevice.get();
    // The device may be null here; the list merely stores the pointer.
    owned.soundList = std::make_unique<SoundList>(base->soundDevice);
    base->soundList = owned.soundList.get();
    owned.soundAssets.reset(createSoundAssets());
    base->soundAssets = owned.soundAssets.get();
    TypeRegistry::instance().registerNode();
    TypeRegistry::instance().registerSceneManager();
    return true;
}

void BaseDeleter::destroyCursor()
{
    CursorSingleton::destroy();
    base->cursor = nullptr;
}

// Undoes createSoundDevice(). The device goes first, because it came from the library and was
// handed a pointer to the channels provider; the library and the provider follow.
void BaseDeleter::destroySoundDevice()
{
    OwnedServices& owned = ownedServices();
    owned.soundDevice.reset();
    base->soundDevice = nullptr;
    // Empty when no sound device could be made, as the failed attempt already released the
    // library.
    if (owned.openAL)
        owned.openAL->unload();
    owned.openAL.reset();
    owned.channelsProvider.reset();
    if (BaseImpl* impl = base->impl) {
        impl->openAL = nullptr;
        impl->channelsProvider = nullptr;
    }
}

void BaseDeleter::destroySoundAssets()
{
    ownedServices().soundAssets.reset();
    base->soundAssets = nullptr;
}

void BaseDeleter::destroyRenderer()
{
    destroyWindow();
    ownedServices().renderer.reset();
    base->renderer = nullptr;
}

void BaseDeleter::destroyFilesystem()
{
    FilesystemSingleton::destroy();
    base->filesystem = nullptr;
}

// In destroy() this follows destroyRenderer(), so destroyWindow() is called a second time and has
// to tolerate that.
void BaseDeleter::destroyInput()
{
    destroyWindow();
    ownedServices().input.reset();
    base->input = nullptr;
    if (base->impl)
        base->impl->inputWin = nullptr;
}

// Also serves a start-up that stopped halfway: runProgram() sets the flag even then, and resetting
// an owner that was never filled does nothing.
bool BaseDeleter::destroy()
{
    if (!base->initialised)
        return true;
    // Cleared before the first step, so a call made during the teardown returns at once.
    base->initialised = false;
    OwnedServices& owned = ownedServices();
    // The message box first: its scenes and font hold GL textures, and it gives the input manager
    // its key map back.
    GUIMessageBoxSingleton::destroy();
    destroyCursor();
    // The asset caches go while the renderer's GL context still exists: their textures need it.
    AssetLoader::destroy();
    base->assetLoader = nullptr;
    // The list holds a plain pointer to the sound device, so it goes before the device does.
    owned.soundList.reset();
    base->soundList = nullptr;
    destroySoundDevice();
    destroySoundAssets();
    owned.scene2D.reset();
    base->scene2D = nullptr;
    owned.timer.reset();
    base->timer = nullptr;
    destroyRenderer();
    // The asset loader was given a pointer to the filesystem and is already gone by now.
    destroyFilesystem();
    destroyInput();
    if (Config* config = ConfigSingleton::existing())
        config->clear();
    ConfigSingleton::destroy();
    base->config = nullptr;
    // The logger was built on the log target, so it has to go first.
    owned.logger.reset();
    base->logger = nullptr;
    LogTargetSingleton::destroy();
    base->logTarget = nullptr;
    // Goes last, because destroySoundDevice() and destroyInput() still clear fields through
    // base->impl.
    BaseImplSingleton::destroy();
    base->impl = nullptr;
    return true;
}

}  // namespace Detail
}  // namespace Kestra
