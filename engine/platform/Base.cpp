// The engine record, its creator and deleter.
#include "engine/platform/Base.h"

#include "engine/assets/AssetLoader.h"
#include "engine/config/Config.h"
#include "engine/core/Singleton.h"
#include "engine/core/TypeRegistry.h"
#include "engine/files/CompressedFilesystemManager.h"
#include "engine/graphics2d/Scene2D.h"
#include "engine/gui/GUIMessageBox.h"
#include "engine/platform/BaseCreator.h"
#include "engine/platform/ExecutableFolder.h"
#include "engine/platform/InputManager.h"
#include "engine/platform/Logger.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/Timer.h"
#include "engine/platform/WindowShell.h"
#include "engine/render/RendererWin.h"
#include "engine/sound/OALSoundDevice.h"
#include "engine/sound/OpenALLibrary.h"
#include "engine/sound/PCSoundAssetsManager.h"
#include "engine/sound/SoundDeviceList.h"

#include <cstdio>

namespace Kestra {

// Builds the engine's subsystems into one shared record and takes them down again. The record
// makes its creator and deleter with a pointer back to itself, so both work on the same fields.
// create() runs its steps in order of need and gives up with false when input or renderer cannot
// be made. destroy() has an order of its own, in which the asset caches go before the renderer.
// Some parts are singletons, ended through their holder; the others are plain allocations that the
// deleter deletes.
Base::Base() : creator(new Detail::BaseCreator(this)), deleter(new Detail::BaseDeleter(this)) {}

Base::~Base()
{
    // The teardown runs through the deleter, so it comes before the two helpers are deleted.
    if (deleter)
        deleter->destroy();
    delete creator;
    delete deleter;
}

Base* getBase()
{
    // Made on the first call and destroyed at program exit, when ~Base() tears down whatever is
    // still marked initialised.
    static Base record;
    return &record;
}

namespace {
using LogTargetSingleton = Singleton<LogTarget>;
using FilesystemSingleton = Singleton<CompressedFilesystemManager>;
using ConfigSingleton = Singleton<Config>;
using AssetLoaderSingleton = Singleton<AssetLoader>;
}  // namespace

namespace Detail {

Scene2DHolder::Scene2DHolder() : scene(new Graphics2D::Scene2D()) {}

Scene2DHolder::~Scene2DHolder()
{
    // The references go first, then the holder's own hold on the scene.
    references.clear();
    scene = nullptr;
}

InputManager* BaseCreator::createInput()
{
    if (!registerWindowClass())
        return nullptr;
    auto* input = new InputManagerWin(Platform::display().window());
    // A second pointer to the same object, under its concrete type; base->input is the one it is
    // deleted through.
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
    auto* renderer = new RendererWin(Platform::display().window(), s.windowWidth, s.windowHeight, s.windowFullscreen);
    // The caller learns of a failure only through null, so the unusable renderer has to be deleted
    // here.
    if (!renderer->valid()) {
        delete renderer;
        return nullptr;
    }
    return renderer;
}

SoundDevice* BaseCreator::createSoundDevice()
{
    BaseImpl* impl = base->impl;
    OALSoundDevice* device = nullptr;
    // A library that does not load and a device that cannot be made end in the same place, as both
    // throw.
    try {
        impl->openAL = new OpenALLibrary(kOpenALLibraryName);
        SoundDeviceList list(impl->openAL);
        SoundDeviceInfo request;
        request.maxSources = 16;
        device = impl->openAL->createDevice(list.selectDevice(request, 1, 0, 1));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "No sound device (%s): the game runs silent\n", e.what());
        // With the library pointer null again, createSoundAssets() passes null on and
        // destroySoundDevice() skips the unload.
        delete impl->openAL;
        impl->openAL = nullptr;
        return nullptr;
    }
    impl->channelsProvider = new OALSpecialChannelsProvider(device);
    device->setSpecialChannelsProvider(impl->channelsProvider);
    return device;
}

SoundAssetsManager* BaseCreator::createSoundAssets()
{
    return new PCSoundAssetsManager(base->filesystem, base->impl ? base->impl->openAL : nullptr);
}

Cursor* BaseCreator::createCursor()
{
    return CursorSingleton::instance();
}

bool BaseCreator::create()
{
    // This has to be first: createInput() and createSoundDevice() write through base->impl without
    // checking it.
    base->impl = BaseImplSingleton::instance();
    base->logTarget = LogTargetSingleton::instance();
    base->logger = new Logger(base->logTarget);
    // The config is read through the filesystem, and the window takes its settings from the
    // config, so these steps keep this order ahead of createInput().
    base->filesystem = createFilesystem();
    base->config = ConfigSingleton::instance();
    // A missing or damaged file leaves the window settings unset; the window shell then says so
    // and opens a 1024 x 768 window.
    if (!base->config->load(*base->filesystem, "config/config.xml"))
        std::fprintf(stderr, "config/config.xml is missing from the config archive or damaged\n");
    base->input = createInput();
    if (!base->input) {
        Platform::showErrorBox("Error", "Could not create the game window.");
        return false;
    }
    base->cursor = createCursor();
    base->assetLoader = AssetLoaderSingleton::instance();
    base->assetLoader->filesystem = base->filesystem;
    base->assetLoader->enabled = true;
    base->renderer = createRenderer();
    // Input and renderer are required, unlike sound: without a device the start goes on and still
    // returns true.
    if (!base->renderer) {
        Platform::showErrorBox("Error", "Could not create an OpenGL context for the game window.");
        return false;
    }
    base->scene2D = new Scene2DHolder();
    base->timer = new Timer();
    base->soundDevice = createSoundDevice();
    // The device is null when sound could not be started, and the list is made all the same.
    base->soundList = new SoundList(base->soundDevice);
    base->soundAssets = createSoundAssets();
    TypeRegistry::instance().registerNode();
    TypeRegistry::instance().registerSceneManager();
    return true;
}

void BaseDeleter::destroyCursor()
{
    CursorSingleton::destroy();
    base->cursor = nullptr;
}

void BaseDeleter::destroySoundDevice()
{
    // The device goes first, because it was created by the library and given the channels
    // provider, and both are released below.
    delete base->soundDevice;
    base->soundDevice = nullptr;
    if (BaseImpl* impl = base->impl) {
        if (impl->openAL)
            impl->openAL->unload();
        delete impl->openAL;
        impl->openAL = nullptr;
        delete impl->channelsProvider;
        impl->channelsProvider = nullptr;
    }
}

void BaseDeleter::destroySoundAssets()
{
    delete base->soundAssets;
    base->soundAssets = nullptr;
}

void BaseDeleter::destroyRenderer()
{
    destroyWindow();
    delete base->renderer;
    base->renderer = nullptr;
}

void BaseDeleter::destroyFilesystem()
{
    FilesystemSingleton::destroy();
    base->filesystem = nullptr;
}

void BaseDeleter::destroyInput()
{
    destroyWindow();
    delete base->input;
    base->input = nullptr;
    // This pointed to the object just deleted, so it is cleared with it.
    if (base->impl)
        base->impl->inputWin = nullptr;
}

bool BaseDeleter::destroy()
{
    if (!base->initialised)
        return true;
    // Cleared before the work starts, so a later call, such as the one from ~Base() after an
    // explicit destroy(), returns at once.
    base->initialised = false;
    // The message box first: its scenes and font hold GL textures, and it gives the input manager
    // its key map back.
    GUIMessageBoxSingleton::destroy();
    destroyCursor();
    // The asset caches go while the renderer's GL context still exists: their textures need it.
    AssetLoaderSingleton::destroy();
    base->assetLoader = nullptr;
    // The list was built with the sound device, so it goes before the device does.
    delete base->soundList;
    base->soundList = nullptr;
    destroySoundDevice();
    destroySoundAssets();
    delete base->scene2D;
    base->scene2D = nullptr;
    delete base->timer;
    base->timer = nullptr;
    destroyRenderer();
    // The asset loader and the sound assets were handed this filesystem; both are gone by now.
    destroyFilesystem();
    destroyInput();
    if (Config* config = ConfigSingleton::existing())
        config->clear();
    ConfigSingleton::destroy();
    base->config = nullptr;
    // The logger was built on the log target, so it is deleted before the target.
    delete base->logger;
    base->logger = nullptr;
    LogTargetSingleton::destroy();
    base->logTarget = nullptr;
    // Kept until the end, because destroySoundDevice() and destroyInput() reach the library, the
    // provider and the input pointer through it.
    BaseImplSingleton::destroy();
    base->impl = nullptr;
    return true;
}

}  // namespace Detail
}  // namespace Kestra
