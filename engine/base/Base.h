// The engine record: every engine-wide service in one static record, reached through getBase.
#pragma once

namespace Kestra {

class BaseImpl;
class Logger;
class InputManager;
class FilesystemManager;
class Renderer;
class Timer;
class SoundDevice;
class Config;
class AssetLoader;
class SoundAssetsManager;
class Cursor;
class IGame;

namespace Detail {
class BaseCreator;
class BaseDeleter;
struct Scene2DHolder;
struct SoundList;
}  // namespace Detail

// The log's output target; nothing is written to it.
struct LogTarget {};

// The record points at the services; the start-up's creator fills it and its deleter empties it,
// both installed before main runs. Nothing is torn down when the record itself goes at exit: a
// process leaving without main's teardown (a lost display) must not touch the window again.
struct Base {
    Detail::BaseCreator* creator = nullptr;
    Detail::BaseDeleter* deleter = nullptr;
    BaseImpl* impl = nullptr;
    bool initialised = false;
    LogTarget* logTarget = nullptr;
    Logger* logger = nullptr;
    InputManager* input = nullptr;
    FilesystemManager* filesystem = nullptr;
    Renderer* renderer = nullptr;
    Detail::Scene2DHolder* scene2D = nullptr;
    Timer* timer = nullptr;
    SoundDevice* soundDevice = nullptr;
    Detail::SoundList* soundList = nullptr;
    Config* config = nullptr;
    AssetLoader* assetLoader = nullptr;
    SoundAssetsManager* soundAssets = nullptr;
    Cursor* cursor = nullptr;
    IGame* gameObject = nullptr;

    Base() = default;
    Base(const Base&) = delete;
    Base& operator=(const Base&) = delete;
};

Base* getBase();

}  // namespace Kestra
