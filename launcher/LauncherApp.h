// LauncherApp: the options dialog, LAUNCHER.INI and the settings folder.
#pragma once
#include "launcher/OnlinePage.h"
#include "launcher/TextRenderer.h"

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

struct LauncherOption {
    std::string name;  // as written in the options file
    bool defaultValue;
    bool checked;
    SDL_Rect rect;
};

class LauncherApp {
public:
    // The dialog is 460 x 282 dialog units of an 8-point dialog font (6 x 13 base units at 96 DPI).
    static constexpr int WIDTH = 690;
    static constexpr int HEIGHT = 458;
    static constexpr SDL_Rect PAGE{16, 16, 345, 423};
    static constexpr int MAX_OPTIONS = 13;      // the rows that fit inside the dialog
    static constexpr int MAX_OPTION_NAME = 18;  // "IDS_LAUNCHER_" + name must be a valid table tag
    static constexpr int TICK_MS = 200;
    static constexpr int FALLBACK_TICK = 10;
    // A web page still missing at the fallback tick is abandoned at about the same moment, so the
    // worker is free for the local page that replaces it.
    static_assert(OnlinePage::PAGE_DEADLINE_MS == (FALLBACK_TICK + 1) * TICK_MS);

    LauncherApp();
    ~LauncherApp();
    LauncherApp(const LauncherApp&) = delete;
    LauncherApp& operator=(const LauncherApp&) = delete;

    // Opens the dialog: window, options, bitmaps, LAUNCHER.INI, and the news page.
    void Open();
    // Runs the dialog until OK or Cancel.
    void Run();
    // One pass of the loop: handles the events that are there (waiting at most waitMs) and runs
    // the timer when it is due. Tests drive the dialog through it.
    void Pump(int waitMs);
    void HandleEvent(const SDL_Event& event);
    void Tick();
    void Render();

    bool IsDone() const { return mDone; }
    bool IsCancelled() const { return mCancelled; }
    const std::string& GetCommand() const { return mCommand; }
    const std::string& GetSettingsFolder() const { return mSettingsFolder; }
    const std::vector<LauncherOption>& GetOptions() const { return mOptions; }
    const SDL_Rect& GetOkRect() const { return mOk.rect; }
    const SDL_Rect& GetCancelRect() const { return mCancel.rect; }
    SDL_Window* GetWindow() const { return mWindow; }
    SDL_Renderer* GetRenderer() const { return mRenderer; }
    OnlinePage* GetPage() const { return mPage.get(); }
    int GetTickCount() const { return mTickCount; }
    void SetOptionChecked(int index, bool checked);

private:
    struct Button {
        SDL_Rect rect;
        std::string caption;
    };
    enum class Item { None, Ok, Cancel, Option };

    void ReadOptions();
    void InitDialog();
    void PlaceButton(class ParserChunk* defaults, const char* prefix, Button& button);
    void ReadSettings();
    bool WriteSettings();
    void Ok();
    void Cancel();
    Item ItemAt(int x, int y, int& option) const;
    bool PressedInside(Item item, int option) const;
    void DrawBitmap(SDL_Texture* bitmap, const SDL_Rect& item, const SDL_Rect* source = nullptr);
    SDL_Texture* LoadBitmap(const char* file);

    SDL_Window* mWindow = nullptr;
    SDL_Renderer* mRenderer = nullptr;
    std::unique_ptr<TextRenderer> mText;
    std::unique_ptr<OnlinePage> mPage;
    SDL_Cursor* mArrow = nullptr;
    SDL_Cursor* mHand = nullptr;
    SDL_Texture* mUnchecked = nullptr;
    SDL_Texture* mChecked = nullptr;
    SDL_Texture* mHighlight = nullptr;
    SDL_Texture* mBack = nullptr;
    SDL_Texture* mButton = nullptr;
    SDL_Texture* mButtonDown = nullptr;

    std::vector<LauncherOption> mOptions;
    Button mOk;
    Button mCancel;
    std::string mCommand;
    std::string mFolder;          // the settings folder below the user's data folder
    std::string mSettingsFolder;  // its full path
    SDL_Color mFontColour{0, 0, 0, 255};
    Item mPressed = Item::None;
    int mPressedOption = -1;
    int mMouseX = -1;
    int mMouseY = -1;
    int mTickCount = 0;
    Uint64 mNextTick = 0;
    bool mDone = false;
    bool mCancelled = false;
    bool mDirty = true;
};

// The user's data folder joined with a path relative to it.
std::string DocumentsPath(const std::string& relative);
// Creates that folder and every missing level above it (an existing folder is no error).
bool CreateFolderInDocuments(const std::string& relative);
