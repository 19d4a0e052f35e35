// The context menus: pop-up columns of rows that screens open at a point, with submenus that
// replace their parent's rows in the same column under the rows that led to them.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/core/Singleton.h"
#include "engine/graphics2d/Font.h"
#include "engine/graphics2d/Scene2D.h"
#include "engine/graphics2d/String2D.h"
#include "game/framework/GameServices.h"
#include "game/framework/SpritePanel.h"
#include "game/ui/HighlightPulse.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class AtlasesManager;

// One row: a caption, maybe a second caption right-aligned (a cost, a count), a background of
// caps and middle pieces and a pulsing green highlight.
class ContextMenuOption {
public:
    // What a row does when it is chosen, or when its highlight comes on, with the data it needs.
    using Action = std::function<void()>;
    enum Flags : uint8_t {
        KeepOpen = 0x01,
        Highlighted = 0x02,
        Choosable = 0x04,
        HasHover = 0x08,
        Greyed = 0x10,
        OnPath = 0x20,
    };
    // What a click asks of the menu.
    enum Click : int { Stay = 1, Close = 2 };

    ContextMenuOption(const GameServices& services, const wchar_t* text, const wchar_t* secondText, uint8_t flags,
                      Kestra::Font* font);
    virtual ~ContextMenuOption();
    ContextMenuOption(const ContextMenuOption&) = delete;
    ContextMenuOption& operator=(const ContextMenuOption&) = delete;

    // Runs the choice of a highlighted choosable row, or else highlights the row. The row may be
    // gone when it returns (the callback may close or reset the menu): nothing of it is read after.
    virtual int click();
    // Effect 3; a keep-open choosable row runs its choice.
    virtual void secondaryAction();
    // Sets or clears the highlight; turning it on runs the hover callback.
    virtual void setHighlighted(bool on);

    // The laid-out caption width, plus 10 design units and the second caption's width.
    float width();
    // Rebuilds the background and the highlight at this width and colours the captions.
    void build(float width);
    void setPosition(float x, float y);
    void setAlpha(float alpha);
    // The row's background darkened (the menu does not take clicks yet) or as built.
    void setDimmed(bool dimmed);
    void attach(Kestra::Graphics2D::Scene2D& rows, Kestra::Graphics2D::Scene2D& texts);
    void detach(Kestra::Graphics2D::Scene2D& rows, Kestra::Graphics2D::Scene2D& texts);

    uint8_t flags;
    float builtWidth = 0.0f;
    Kestra::Graphics2D::String2D* text() const { return text_.get(); }
    Kestra::Graphics2D::String2D* secondText() const { return second_.get(); }
    SpritePanel* background() const { return background_.get(); }
    SpritePanel* highlight() const { return highlight_.get(); }

    // Empty when the row does nothing. Each runs from a copy, so it may delete the row.
    Action choice;
    Action hover;

private:
    static void run(const Action& action);
    void buildHighlight();
    void buildBackground(int style);

    GameServices services_;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> text_;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> second_;
    std::unique_ptr<SpritePanel> background_;
    std::unique_ptr<SpritePanel> highlight_;
    bool dimmed_ = false;
};

// One open level of the column.
class ContextMenuLevel {
public:
    explicit ContextMenuLevel(float rowHeight) : rowHeight(rowHeight) {}

    // Takes the row over; a null row is not added.
    void addOption(ContextMenuOption* row);
    size_t rowCount() const { return rows.size(); }
    ContextMenuOption* row(size_t index) const { return index < rows.size() ? rows[index].get() : nullptr; }
    float height() const;

    // The height of each of its rows.
    float rowHeight;
    std::vector<std::unique_ptr<ContextMenuOption>> rows;
    bool laidOut = false;
    float y = 0.0f;
    float width = 0.0f;
    uint8_t highlighted = 255;
};

// The height of every row: Interface frame 25's.
float contextMenuRowHeight(AtlasesManager& atlases);

// A row to make: its captions, what choosing it and highlighting it do, and whether choosing it
// leaves the menu open (a row that opens a submenu).
struct MenuRow {
    const wchar_t* text = L"";
    // Right-aligned (a cost, a count); empty is none.
    const wchar_t* secondText = L"";
    ContextMenuOption::Action choice{};
    ContextMenuOption::Action hover{};
    bool keepOpen = false;
};

class ContextMenuManager : public Kestra::Singleton<ContextMenuManager, CreateWithGameServices> {
    // The services the menus draw with, sound and read the input from.
    GameServices services_;

public:
    explicit ContextMenuManager(const GameServices& services);
    ~ContextMenuManager();

    // The height of every row (contextMenuRowHeight of the menus' atlases).
    float rowHeight() const { return contextMenuRowHeight(services_.atlases); }

    // Row makers: the row is handed to ContextMenuLevel::addOption, which takes it over. An option
    // can be chosen, a label only highlighted (its choice is not run), a greyed option is an
    // option drawn greyed.
    ContextMenuOption* makeOption(MenuRow row);
    ContextMenuOption* makeLabel(MenuRow row);
    ContextMenuOption* makeGreyedOption(MenuRow row);

    // The font of the rows and two fresh layers; screens that use menus call it when entered.
    void setFont(Kestra::CountedRef<Kestra::Font> font);
    // Closes every level, reads the view's bounds again, forgets the callbacks, the font and the
    // layers; screens that use menus call it when left.
    void reset();
    // Closes any open menu and returns the new first level, at (x, y) in camera units. The caption
    // is not drawn; skipScreen keeps the release that dismisses the menu from the screen.
    ContextMenuLevel* open(float x, float y, const wchar_t* caption, uint8_t skipScreen);
    // From a keep-open row's choice: row rowIndex of the top level leads to a new level in the same
    // column, and stays above it.
    ContextMenuLevel* openSubmenu(uint8_t rowIndex);
    // Finishes the level just filled: it comes up with its first row highlighted, something new
    // on the screen that the input made before its first frame was presented does not reach
    // (GInputManager::showingSomethingNew). The callbacks given first to a menu stay until they
    // run or the menu goes.
    void show(ContextMenuOption::Action cancel = nullptr, ContextMenuOption::Action closed = nullptr);
    // The menu just opened ends left of x (camera units), wherever it was opened: its right bound
    // is drawn in, so that a panel beside it stays readable. A new menu reads the view's again.
    void keepLeftOf(float x);
    void closeLevel();
    void closeAll();
    bool isOpen() const { return !levels.empty(); }
    size_t levelCount() const { return levels.size(); }
    ContextMenuLevel* topLevel() const { return levels.empty() ? nullptr : levels.back().get(); }
    const std::vector<ContextMenuOption*>& openPath() const { return path; }

    // True when the menu used the frame's input or a level is open.
    bool handleInput();
    // Returns the skip-screen flag given to the last open, and clears it.
    bool takeOpenFlag()
    {
        const bool flag = skipScreenFlag;
        skipScreenFlag = false;
        return flag;
    }
    // The highlight pulse of the open menu.
    void pulseHighlight();
    // While a level is open, the row layer then the text layer go to this frame's 2D layers.
    void render();

    // Given to open: the release that dismisses the menu does not reach the screen.
    bool skipScreenFlag = false;
    HighlightPulse pulse{1.0f, -1.0f};
    float openX = 0.0f, openY = 0.0f, menuY = 0.0f, menuWidth = 0.0f;
    float leftBound = 0.0f, topBound = 0.0f, rightBound = 0.0f, bottomBound = 0.0f;
    Kestra::Graphics2D::Scene2D* rowLayer() const { return rows.get(); }
    Kestra::Graphics2D::Scene2D* textLayer() const { return texts.get(); }

private:
    enum Press { Outside = 0, Used = 1, CloseMenu = 2, RightRelease = 3 };

    ContextMenuOption* makeRow(MenuRow row, uint8_t flags);
    void readBounds();
    void layout();
    // Closes n levels in one step: one effect 3, and only the level left on top comes up again.
    void closeLevels(size_t n);
    void showLevel(ContextMenuLevel& level);
    void attachLevel(ContextMenuLevel& level);
    void detachLevel(ContextMenuLevel& level);
    void rebuildPath();
    // Moves the highlight of the top level to the row, with effect 1.
    void highlightRow(ContextMenuLevel& level, uint8_t index);
    // The top level's row under (x, y), or -1.
    int rowAt(const ContextMenuLevel& level, float x, float y) const;
    int onPress(float x, float y, bool held);
    bool onPointer(float x, float y, bool held);
    void runCancel();

    ContextMenuOption::Action closedAction;
    ContextMenuOption::Action cancelAction;
    std::vector<std::unique_ptr<ContextMenuLevel>> levels;
    std::vector<ContextMenuOption*> path;
    Kestra::CountedRef<Kestra::Font> font;
    Kestra::CountedRef<Kestra::Graphics2D::Scene2D> rows;
    Kestra::CountedRef<Kestra::Graphics2D::Scene2D> texts;
    // Counts the opens, so that a choice whose callback opened a new menu does not close it.
    uint32_t opens = 0;
};
