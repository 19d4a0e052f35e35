// The options dialog: layout, drawing, mouse and keys, the settings folder and LAUNCHER.INI.
#include "launcher/LauncherApp.h"

#include "engine/platform/SettingsFolder.h"
#include "launcher/HttpRequestManager.h"
#include "launcher/ParserFile.h"
#include "launcher/PictureHeader.h"
#include "launcher/Process.h"
#include "launcher/RegularFile.h"
#include "launcher/StringStore.h"
#include "launcher/kernel/kernelarray"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Dialog units to pixels, rounded as the dialog manager does.
int DluX(int units)
{
    // Dividing by 4.0 keeps the fraction for the rounding: 338 units give 507 pixels, and 395
    // units give 592.5, rounded to 593.
    return static_cast<int>(std::lround(units * 6 / 4.0));
}

int DluY(int units)
{
    // 259 units give 420.875, rounded to 421.
    return static_cast<int>(std::lround(units * 13 / 8.0));
}

bool Inside(const SDL_Rect& r, int x, int y)
{
    // The right and bottom edges lie outside: a rectangle at x 10 with width 5 holds x from 10 to
    // 14.
    return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h;
}

std::string Text(const char* tag)
{
    // Without a string store the tag itself is shown, so a missing text can be recognised on the
    // screen.
    return gStringStore ? gStringStore->GetStringUtf8(tag) : std::string("MISSING_") + tag;
}

// A FOLDER value: one or more levels below the user's data folder, never above it.
std::string FolderLevel(std::string value)
{
    for (char& c : value)
        if (c == '\\')
            c = '/';
    // Empty values and absolute paths are refused at once; the loop then looks for "." and ".."
    // among the parts. "A\B" passes as "A/B", while "A/../B" stops at its second part.
    bool bad = value.empty() || value[0] == '/';
    size_t pos = 0;
    while (!bad && pos <= value.size()) {
        size_t next = value.find('/', pos);
        if (next == std::string::npos)
            next = value.size();
        const std::string part = value.substr(pos, next - pos);
        bad = part == "." || part == "..";
        pos = next + 1;
    }
    if (bad)
        KernelFatal("Invalid FOLDER entry in the OPTIONS.TXT file: %s", value.c_str());
    return value;
}

}  // namespace

std::string DocumentsPath(const std::string& relative)
{
    const std::string documents = Kestra::Platform::documentsFolder();
    if (documents.empty())
        KernelFatal("Could not find the user's home folder");
    return documents + "/" + relative;
}

bool CreateFolderInDocuments(const std::string& relative)
{
    return Kestra::Platform::createFolders(DocumentsPath(relative));
}

LauncherApp::LauncherApp() = default;

LauncherApp::~LauncherApp()
{
    // What draws goes before the renderer, and the renderer before its window. SDL frees a
    // renderer's textures along with it, so destroying the bitmaps afterwards would touch freed
    // memory. The null tests cover a dialog that was never opened or lacks some pictures.
    mPage.reset();
    for (SDL_Texture* bitmap : {mUnchecked, mChecked, mHighlight, mBack, mButton, mButtonDown})
        if (bitmap)
            SDL_DestroyTexture(bitmap);
    mText.reset();
    if (mArrow)
        SDL_FreeCursor(mArrow);
    if (mHand)
        SDL_FreeCursor(mHand);
    if (mRenderer)
        SDL_DestroyRenderer(mRenderer);
    if (mWindow)
        SDL_DestroyWindow(mWindow);
}

void LauncherApp::Open()
{
    // The template's buttons, in pixels; the options file may move them.
    mCancel.rect = SDL_Rect{DluX(338), DluY(259), DluX(50), DluY(16)};
    mOk.rect = SDL_Rect{DluX(395), DluY(259), DluX(50), DluY(16)};
    // The options come first: a broken options file is reported with no window needed.
    ReadOptions();

    // Created hidden and shown at the end of Open, once the pictures, captions and page have been
    // set up.
    mWindow = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, WIDTH, HEIGHT,
                               SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
    if (!mWindow)
        KernelFatal("Could not open the launcher window: %s", SDL_GetError());
    mRenderer = SDL_CreateRenderer(mWindow, -1, SDL_RENDERER_SOFTWARE);
    if (!mRenderer)
        KernelFatal("Could not draw the launcher window: %s", SDL_GetError());
    mText = std::make_unique<TextRenderer>();
    mArrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    mHand = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    InitDialog();

    mPage = std::make_unique<OnlinePage>(PAGE.w, PAGE.h, 0, 0);
    std::string files, problem;
    const FileRead read = ReadRegularFile("LAUNCHER/FILES.TXT", 64u << 10, files, &problem);
    if (read == FileRead::Done) {
        // The first line, of at most 254 characters, names the page.
        std::string url = files.substr(0, std::min({files.find('\n'), files.find('\0'), size_t{254}}));
        // Strips trailing white space, such as the carriage return a Windows line ending leaves
        // before the newline.
        while (!url.empty() && std::isspace(static_cast<unsigned char>(url.back())))
            url.pop_back();
        mPage->Navigate(url);
    } else if (read != FileRead::Missing) {
        KernelWarning("Could not read LAUNCHER/FILES.TXT: %s", problem.c_str());
    }
    SDL_ShowWindow(mWindow);
    SDL_RaiseWindow(mWindow);
    // Sets the first tick one interval from now; Pump moves it on from there.
    mNextTick = SDL_GetTicks64() + TICK_MS;
    mDirty = true;
}

SDL_Texture* LauncherApp::LoadBitmap(const char* file)
{
    // The dialog's pictures pass the news picture's check before they are decoded; a picture that
    // fails it, or cannot be read or decoded, is not drawn, as if it were missing.
    std::string bytes, problem;
    if (ReadRegularFile(file, OnlinePage::MAX_PICTURE_BYTES, bytes, &problem) != FileRead::Done) {
        KernelWarning("Bitmap %s not loaded: %s", file, problem.c_str());
        return nullptr;
    }
    if (!PictureFits(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), OnlinePage::MAX_PICTURE_BYTES,
                     OnlinePage::MAX_PICTURE_SIDE)) {
        KernelWarning("Bitmap %s refused: not a BMP of at most %d pixels a side with every pixel in the file",
                      file, OnlinePage::MAX_PICTURE_SIDE);
        return nullptr;
    }
    // SDL reads straight from bytes, which must therefore live until the surface is made. The
    // final 1 has SDL close the stream, also when loading fails.
    SDL_Surface* surface = SDL_LoadBMP_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
    SDL_Texture* texture = surface ? SDL_CreateTextureFromSurface(mRenderer, surface) : nullptr;
    if (!texture)
        KernelWarning("Bitmap %s not loaded: %s", file, SDL_GetError());
    // The texture has its own copy of the pixels, so the surface is no longer needed.
    if (surface)
        SDL_FreeSurface(surface);
    // Pixels replace what lies under them, with no blending by alpha.
    if (texture)
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    return texture;
}

void LauncherApp::InitDialog()
{
    // Needs the renderer, as each picture becomes a texture of it. A picture that fails to load
    // stays null, and DrawBitmap skips it.
    mUnchecked = LoadBitmap("LAUNCHER/UNCHECKED.BMP");
    mChecked = LoadBitmap("LAUNCHER/CHECKED.BMP");
    mHighlight = LoadBitmap("LAUNCHER/HIGHLIGHT.BMP");
    mBack = LoadBitmap("LAUNCHER/BACK.BMP");
    mButton = LoadBitmap("LAUNCHER/BUTTON.BMP");
    mButtonDown = LoadBitmap("LAUNCHER/BUTTONDOWN.BMP");
    SDL_SetWindowTitle(mWindow, Text("IDS_LAUNCHER_TITLE").c_str());
    mOk.caption = Text("IDS_LAUNCHER_OK");
    mCancel.caption = Text("IDS_LAUNCHER_CANCEL");
}

void LauncherApp::ReadOptions()
{
    mOptions.clear();
    ParserFile options("LAUNCHER/OPTIONS.TXT", true);
    ParserChunk* defaults = options.GetDefaultChunk();
    std::string value;
    if (!defaults->FindString("FOLDER", value))
        KernelFatal("Missing FOLDER tag in the OPTIONS.TXT file");
    mFolder = FolderLevel(value);
    CreateFolderInDocuments(mFolder);
    // Each further FOLDER entry adds a level below the last: "A" followed by "B" gives "A/B". The
    // folder is created after each entry.
    while (defaults->FindString("FOLDER", value)) {
        mFolder += "/" + FolderLevel(value);
        CreateFolderInDocuments(mFolder);
    }
    mSettingsFolder = DocumentsPath(mFolder);
    // Leaves room for the longest name WriteSettings builds in this folder. sizeof counts the
    // closing zero, so the suffix takes 18 bytes.
    if (mSettingsFolder.size() + sizeof("/LAUNCHER.INI.tmp") > PATH_MAX)
        KernelFatal("Settings folder path too long");

    if (!defaults->FindString("COMMAND", mCommand))
        KernelFatal("Missing COMMAND tag in the OPTIONS.TXT file");
    if (mCommand.size() > 1023)
        KernelFatal("Command entry in OPTIONS.TXT is too long.  Max 1023 chars");

    PlaceButton(defaults, "OK", mOk);
    PlaceButton(defaults, "CANCEL", mCancel);
    unsigned colour = 0;
    defaults->FindHex("FONTCOLOUR", colour);
    // The value holds red, green and blue from the high byte to the low: FF8000 gives 255, 128, 0.
    // Without a FONTCOLOUR entry the captions are black.
    mFontColour = SDL_Color{static_cast<Uint8>(colour >> 16), static_cast<Uint8>(colour >> 8),
                            static_cast<Uint8>(colour), 255};

    if (options.GetChunkCount() > MAX_OPTIONS)
        KernelFatal("Too many entries in the launcher OPTIONS.TXT file.  Max is %d", MAX_OPTIONS);
    for (int i = 0; i < options.GetChunkCount(); ++i) {
        ParserChunk* chunk = options.GetChunk(i);
        if (chunk->GetName().size() > static_cast<size_t>(MAX_OPTION_NAME))
            KernelFatal("Launcher tag name too long: %s", chunk->GetName().c_str());
        // Rows are 32 pixels apart and 28 high, which leaves a gap of 4. The third option, i = 2,
        // starts at y = 80.
        LauncherOption option{chunk->GetName(), false, false, SDL_Rect{390, 16 + 32 * i, 250, 28}};
        chunk->FindBool("DEF", option.defaultValue);
        // The default is the starting state, which ReadSettings may then replace with the user's
        // saved choice.
        option.checked = option.defaultValue;
        mOptions.push_back(option);
    }
    // Must follow the loop, because saved values are looked up by the names of the options just
    // made.
    ReadSettings();
}

void LauncherApp::PlaceButton(ParserChunk* defaults, const char* prefix, Button& button)
{
    // A button lies within one dialog's size of the dialog and is at most as large as the dialog,
    // so no edge computed from it can overflow.
    const struct {
        const char* suffix;
        int* field;
        int low, high;
    } fields[] = {
        {"_X", &button.rect.x, -WIDTH, WIDTH},
        {"_Y", &button.rect.y, -HEIGHT, HEIGHT},
        {"_W", &button.rect.w, 0, WIDTH},
        {"_H", &button.rect.h, 0, HEIGHT},
    };
    for (const auto& f : fields) {
        const std::string tag = prefix + std::string(f.suffix);
        int value = 0;
        // A missing entry leaves the template's value from Open in place.
        if (!defaults->FindInt(tag.c_str(), value))
            continue;
        *f.field = std::clamp(value, f.low, f.high);
        // Only a value that clamping changed is reported: a width of -5 becomes 0 with a warning.
        if (*f.field != value)
            KernelWarning("Button %s out of range in the OPTIONS.TXT file: %d, using %d", tag.c_str(), value, *f.field);
    }
}

void LauncherApp::ReadSettings()
{
    // The user may have edited the file: a damaged one is a warning, and OK writes a good one.
    ParserFile settings(mSettingsFolder + "/LAUNCHER.INI", false, true);
    for (size_t i = 0; i < mOptions.size(); ++i) {
        bool checked = false;
        // An option absent from the file keeps its default, and a saved name that matches no
        // option is never asked for.
        if (settings.GetDefaultChunk()->FindBool(mOptions[i].name.c_str(), checked))
            SetOptionChecked(static_cast<int>(i), checked);
    }
}

bool LauncherApp::WriteSettings()
{
    // Everything is written to a temporary file that replaces LAUNCHER.INI only after every step
    // succeeded, so a failure leaves the earlier settings as they were. The first error is kept,
    // and later steps do not overwrite it.
    const std::string path = mSettingsFolder + "/LAUNCHER.INI";
    const std::string temporary = path + ".tmp";
    // Without blocking: a pipe left in the way fails at once instead of waiting for a reader.
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0644);
    FILE* file = fd >= 0 ? fdopen(fd, "w") : nullptr;
    int error = file ? 0 : errno;
    // When fdopen fails the descriptor still has to be closed here; once it succeeds, fclose
    // closes both.
    if (fd >= 0 && !file)
        close(fd);
    // The first failed write ends the loop. EIO is used when errno is 0, since an error of 0 would
    // count as success.
    for (size_t i = 0; file && !error && i < mOptions.size(); ++i)
        if (!ParserFile::WriteBool(file, mOptions[i].name.c_str(), mOptions[i].checked))
            error = errno ? errno : EIO;
    if (file) {
        // fflush must come first, as fsync can store only what has already left the stream's
        // buffer. Both precede the rename, so the final name is not given to data still waiting to
        // be written.
        if (!error && (std::fflush(file) != 0 || fsync(fileno(file)) != 0))
            error = errno;
        // The file is closed even after an error, and a failure to close counts as a failed save.
        if (std::fclose(file) != 0 && !error)
            error = errno;
        // Both names are in the same folder, so the rename swaps the new file in as a single step.
        if (!error && std::rename(temporary.c_str(), path.c_str()) != 0)
            error = errno;
        if (error)
            std::remove(temporary.c_str());
    }
    if (!error)
        return true;
    const std::string text = "Could not save the options to " + path + ": " + std::strerror(error);
    KernelWarning("%s", text.c_str());
    KernelMessageBox("ERROR", text.c_str());
    return false;
}

void LauncherApp::SetOptionChecked(int index, bool checked)
{
    // The index is not checked here; callers pass the position of an existing option.
    mOptions[static_cast<size_t>(index)].checked = checked;
    mDirty = true;
}

void LauncherApp::Ok()
{
    // The game still starts when the options could not be saved; the player has been told.
    WriteSettings();
    mDone = true;
}

void LauncherApp::Cancel()
{
    // Ok ends the loop through mDone as well, so this flag is what tells the two apart.
    mCancelled = true;
    mDone = true;
}

LauncherApp::Item LauncherApp::ItemAt(int x, int y, int& option) const
{
    // Options were made after the buttons and lie over them; later options over earlier ones.
    for (int i = static_cast<int>(mOptions.size()) - 1; i >= 0; --i)
        if (Inside(mOptions[static_cast<size_t>(i)].rect, x, y)) {
            option = i;
            return Item::Option;
        }
    // Items other than options report -1, the value Render passes to PressedInside for the two
    // buttons.
    option = -1;
    if (Inside(mOk.rect, x, y))
        return Item::Ok;
    if (Inside(mCancel.rect, x, y))
        return Item::Cancel;
    return Item::None;
}

bool LauncherApp::PressedInside(Item item, int option) const
{
    // An item counts as pressed only when the button went down on it and the pointer is over it
    // now. Dragging off and releasing therefore does nothing, and dragging back before the release
    // makes it count again.
    if (mPressed != item || (item == Item::Option && mPressedOption != option))
        return false;
    int under = -1;
    // Asking ItemAt instead of testing the item's own rectangle means that a part covered by an
    // option does not count as the button below.
    return ItemAt(mMouseX, mMouseY, under) == item && under == option;
}

void LauncherApp::HandleEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        Cancel();
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE)
            Cancel();
        // Any window event asks for a redraw, which covers a window that was hidden or uncovered.
        mDirty = true;
        break;
    case SDL_KEYDOWN:
        if (event.key.keysym.sym == SDLK_ESCAPE)
            Cancel();
        else if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER)
            Ok();
        break;
    case SDL_MOUSEMOTION: {
        mMouseX = event.motion.x;
        mMouseY = event.motion.y;
        // The page works in coordinates of its own, so the corner of PAGE is taken off first. The
        // last argument is false for a mere hover and true on a release.
        const bool overLink = Inside(PAGE, mMouseX, mMouseY) && mPage &&
                              mPage->HitTest(mMouseX - PAGE.x, mMouseY - PAGE.y, false);
        SDL_SetCursor(overLink ? mHand : mArrow);
        // While a button is held, moving on or off the item changes its picture.
        if (mPressed != Item::None)
            mDirty = true;
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT) {
            mMouseX = event.button.x;
            mMouseY = event.button.y;
            mPressed = ItemAt(mMouseX, mMouseY, mPressedOption);
            mDirty = true;
        }
        break;
    case SDL_MOUSEBUTTONUP: {
        if (event.button.button != SDL_BUTTON_LEFT)
            break;
        mMouseX = event.button.x;
        mMouseY = event.button.y;
        const Item pressed = mPressed;
        const int option = mPressedOption;
        // Worked out before the reset below, because PressedInside compares with mPressed and
        // would find nothing pressed afterwards.
        const bool inside = PressedInside(pressed, option);
        mPressed = Item::None;
        mPressedOption = -1;
        mDirty = true;
        if (Inside(PAGE, mMouseX, mMouseY) && mPage)
            mPage->HitTest(mMouseX - PAGE.x, mMouseY - PAGE.y, true);
        if (!inside)
            break;
        if (pressed == Item::Ok) {
            Ok();
        } else if (pressed == Item::Cancel) {
            Cancel();
        } else if (pressed == Item::Option && event.button.clicks % 2 == 1) {
            // The second click of a double click is not a click on an owner-drawn button.
            SetOptionChecked(option, !mOptions[static_cast<size_t>(option)].checked);
        }
        break;
    }
    default:
        break;
    }
}

void LauncherApp::Tick()
{
    if (!mPage)
        return;
    // About 2.2 s in: the local page, when offline or when no page has arrived.
    if (mTickCount == FALLBACK_TICK && (HttpRequestManager::IsOffline() || !mPage->HasValidPage()))
        mPage->Navigate(OnlinePage::LOCAL_PAGE);
    // Counted up after the test above, so the fallback is tried on one tick only and a page that
    // fails is not requested over and over.
    ++mTickCount;
    mPage->Poll();
    ReapChildren();
    if (mPage->TakeRepaintRequest())
        mDirty = true;
}

void LauncherApp::Pump(int waitMs)
{
    SDL_Event event;
    const Uint64 now = SDL_GetTicks64();
    const int untilTick = mNextTick > now ? static_cast<int>(mNextTick - now) : 0;
    // Sleeps until an event, the caller's limit or the next tick, whichever comes first: with
    // waitMs 50 and 20 ms to the tick, at most 20 ms.
    if (SDL_WaitEventTimeout(&event, std::min(waitMs, untilTick))) {
        HandleEvent(event);
        // Empties the queue before drawing, so a burst of mouse moves costs one redraw. It stops
        // once the dialog is done.
        while (!mDone && SDL_PollEvent(&event))
            HandleEvent(event);
    }
    if (SDL_GetTicks64() >= mNextTick) {
        // Adding to the planned time, not to the present one, keeps small delays from piling up.
        // After a long stall the schedule restarts from now instead of running the missed ticks in
        // a row.
        mNextTick += TICK_MS;
        if (mNextTick < SDL_GetTicks64())
            mNextTick = SDL_GetTicks64() + TICK_MS;
        Tick();
    }
    // Drawing waits until events and tick are handled, so their changes appear in a single frame.
    if (mDirty && !mDone)
        Render();
}

void LauncherApp::Run()
{
    while (!mDone)
        Pump(TICK_MS);
}

void LauncherApp::DrawBitmap(SDL_Texture* bitmap, const SDL_Rect& item, const SDL_Rect* source)
{
    if (!bitmap)
        return;
    int w = 0, h = 0;
    SDL_QueryTexture(bitmap, nullptr, nullptr, &w, &h);
    SDL_Rect from = source ? *source : SDL_Rect{0, 0, w, h};
    // The bitmap is drawn at its own size from the item's top left corner, never stretched; the
    // clip rectangle cuts off what reaches past the item.
    SDL_Rect to{item.x, item.y, from.w, from.h};
    SDL_RenderSetClipRect(mRenderer, &item);
    SDL_RenderCopy(mRenderer, bitmap, &from, &to);
    // Left in place, the clip would confine all later drawing to this item.
    SDL_RenderSetClipRect(mRenderer, nullptr);
}

void LauncherApp::Render()
{
    // Cleared before drawing, so a change flagged from here on brings another frame.
    mDirty = false;
    SDL_RenderSetClipRect(mRenderer, nullptr);
    SDL_SetRenderDrawColor(mRenderer, 0, 0, 0, 255);
    SDL_RenderClear(mRenderer);
    // Drawn from back to front: background, page, buttons, then options, the same stacking that
    // ItemAt uses to find what lies under the pointer.
    DrawBitmap(mBack, SDL_Rect{0, 0, WIDTH, HEIGHT});
    if (mPage)
        mPage->Paint(mRenderer, *mText, PAGE);

    TextStyle caption;
    caption.colour = mFontColour;
    caption.wrap = false;
    caption.middle = true;
    caption.centre = true;
    for (const auto& [item, button] : {std::pair{Item::Ok, &mOk}, std::pair{Item::Cancel, &mCancel}}) {
        DrawBitmap(PressedInside(item, -1) ? mButtonDown : mButton, button->rect);
        mText->Draw(mRenderer, button->caption, button->rect, button->rect, caption);
    }

    TextStyle label = caption;
    label.centre = false;
    for (size_t i = 0; i < mOptions.size(); ++i) {
        const LauncherOption& option = mOptions[i];
        // The button shows the background under it, then its box, then its label.
        DrawBitmap(mBack, option.rect, &option.rect);
        SDL_Texture* box = option.checked ? mChecked : mUnchecked;
        // While held down, the highlight replaces the checked or unchecked box; the state itself
        // changes only on release.
        if (PressedInside(Item::Option, static_cast<int>(i)))
            box = mHighlight;
        DrawBitmap(box, option.rect);
        // Keeps 32 pixels on the left for the box: an option at x 390 and 250 wide has its label
        // from x 422, 218 wide.
        const SDL_Rect text{option.rect.x + 32, option.rect.y, option.rect.w - 32, option.rect.h};
        mText->Draw(mRenderer, Text(("IDS_LAUNCHER_" + option.name).c_str()), text, option.rect, label);
    }
    SDL_RenderPresent(mRenderer);
}
