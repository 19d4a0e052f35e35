// The context menus.
#include "game/ui/ContextMenuManager.h"

#include "engine/base/Base.h"
#include "engine/graphics2d/TextLayout.h"
#include "engine/render/Renderer.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GInputManager.h"
#include "game/framework/LayersManager.h"
#include "game/framework/SoundsManager.h"
#include "game/ui/ShapeSite.h"

#include <algorithm>
#include <utility>

namespace {

enum : uint16_t {
    kCaptionCap = 13,
    kCaptionMiddle = 14,
    kHighlightCap = 24,
    kHighlightMiddle = 25,
    kRowCap = 28,
    kRowMiddle = 29,
};

Kestra::Vec2 frameSize(AtlasesManager& atlases, uint16_t frame)
{
    return atlases.frameSize(AtlasesManager::kInterface, frame);
}

// Cap, middle pieces summing exactly to the width (the last one cut, measured by pieceFrame's
// width), then the cap mirrored.
void buildPieces(AtlasesManager& atlases, SpritePanel& panel, uint16_t cap, uint16_t middle, uint16_t pieceFrame,
                 float width)
{
    panel.appendRight(atlases.createSprite(AtlasesManager::kInterface, cap, 0));
    const float piece = frameSize(atlases, pieceFrame).x;
    float sum = 0.0f;
    while (piece > 0.0f && sum < width) {
        std::unique_ptr<SpriteHandle> sprite = atlases.createSprite(AtlasesManager::kInterface, middle, 0);
        const float w = std::min(piece, width - sum);
        if (w < piece && sprite->width() > 0.0f) {
            Kestra::FrameRect& rect = sprite->node()->textureRect;
            rect.right = rect.left + (rect.right - rect.left) * (w / sprite->width());
        }
        sprite->setSize(w, sprite->height());
        sum += w;
        panel.appendRight(std::move(sprite));
    }
    std::unique_ptr<SpriteHandle> end = atlases.createSprite(AtlasesManager::kInterface, cap, 0);
    std::swap(end->node()->textureRect.left, end->node()->textureRect.right);
    panel.appendRight(std::move(end));
}

void addPanel(const SpritePanel* panel, Kestra::Graphics2D::Scene2D& scene)
{
    if (panel)
        panel->addToScene(scene);
}

void removePanel(const SpritePanel* panel, Kestra::Graphics2D::Scene2D& scene)
{
    if (!panel)
        return;
    for (uint8_t i = 0; i < panel->size(); ++i)
        scene.removeChild(panel->item(i)->node());
}

}  // namespace

float contextMenuRowHeight(AtlasesManager& atlases)
{
    return frameSize(atlases, kHighlightMiddle).y;
}

ContextMenuOption::ContextMenuOption(const GameServices& services, const wchar_t* text, const wchar_t* secondText,
                                     uint8_t flags, Kestra::Font* font)
    : flags(flags), services_(services), text_(new Kestra::Graphics2D::String2D()),
      background_(std::make_unique<SpritePanel>())
{
    using namespace Kestra::Graphics2D;
    text_->setFont(font);
    text_->setText(text ? text : L"");
    text_->setFlags(TextCentreVertically);
    if (secondText && *secondText && !(flags & KeepOpen)) {
        second_ = new String2D();
        second_->setFont(font);
        second_->setText(secondText);
        second_->setFlags(TextRight | TextCentreVertically);
    }
}

ContextMenuOption::~ContextMenuOption() = default;

float ContextMenuOption::width()
{
    text_->layout();
    float w = text_->width();
    if (second_) {
        second_->layout();
        w += services_.layers.designX(10) + second_->width();
    }
    return w;
}

void ContextMenuOption::buildHighlight()
{
    highlight_ = std::make_unique<SpritePanel>();
    buildPieces(services_.atlases, *highlight_, kHighlightCap, kHighlightMiddle, kHighlightMiddle, builtWidth);
    for (uint8_t i = 0; i < highlight_->size(); ++i) {
        SpriteHandle& piece = *highlight_->item(i);
        Toolkit::modulate(piece);
        Toolkit::setColour(piece, 0, 255, 0, 51);
    }
    highlight_->setVisible((flags & Highlighted) != 0);
}

void ContextMenuOption::setDimmed(bool dimmed)
{
    if (dimmed == dimmed_ || !background_)
        return;
    dimmed_ = dimmed;
    const uint8_t grey = dimmed ? 150 : 255;
    for (uint8_t i = 0; i < background_->size(); ++i)
        Toolkit::setColour(*background_->item(i), grey, grey, grey, 255);
}

void ContextMenuOption::buildBackground(int style)
{
    dimmed_ = false;
    background_ = std::make_unique<SpritePanel>();
    if (style == 0 || style == 1)
        buildPieces(services_.atlases, *background_, kRowCap, kRowMiddle, kRowMiddle, builtWidth);
    else if (style == 2)
        buildPieces(services_.atlases, *background_, kCaptionCap, kCaptionMiddle, kRowMiddle, builtWidth);
    for (uint8_t i = 0; i < background_->size(); ++i)
        Toolkit::modulate(*background_->item(i));
}

void ContextMenuOption::build(float width)
{
    builtWidth = width;
    buildHighlight();
    uint8_t r = 255, g = 255, b = 255, a = 255;
    if (flags & OnPath) {
        r = b = 0;
        buildBackground(0);
        highlight_->setVisible(false);
    } else {
        if (!(flags & Choosable) || (flags & Greyed))
            r = g = b = 155, a = 220;
        buildBackground((flags & Choosable) && !(flags & Greyed) ? 0 : 2);
    }
    const float h = contextMenuRowHeight(services_.atlases);
    for (Kestra::Graphics2D::String2D* shape : {text_.get(), second_.get()})
        if (shape) {
            shape->setColour(r, g, b, a);
            shape->setBoxSize(width, h);
        }
}

void ContextMenuOption::setPosition(float x, float y)
{
    text_->setPosition(x, y);
    if (second_)
        second_->setPosition(x, y);
    const float cap = frameSize(services_.atlases, kHighlightCap).x;
    background_->moveTo(x - cap, y);
    if (highlight_)
        highlight_->moveTo(x - cap, y);
}

void ContextMenuOption::setAlpha(float alpha)
{
    if (!highlight_)
        return;
    const uint8_t a = uint8_t(std::clamp(alpha, 0.0f, 1.0f) * 255.0f);
    for (uint8_t i = 0; i < highlight_->size(); ++i)
        Toolkit::setColour(*highlight_->item(i), 0, 255, 0, a);
}

void ContextMenuOption::attach(Kestra::Graphics2D::Scene2D& rows, Kestra::Graphics2D::Scene2D& texts)
{
    addPanel(background_.get(), rows);
    addPanel(highlight_.get(), rows);
    texts.addChild(text_.get());
    if (second_)
        texts.addChild(second_.get());
}

void ContextMenuOption::detach(Kestra::Graphics2D::Scene2D& rows, Kestra::Graphics2D::Scene2D& texts)
{
    removePanel(background_.get(), rows);
    removePanel(highlight_.get(), rows);
    texts.removeChild(text_.get());
    if (second_)
        texts.removeChild(second_.get());
}

void ContextMenuOption::setHighlighted(bool on)
{
    flags = on ? uint8_t(flags | Highlighted) : uint8_t(flags & ~Highlighted);
    if (!(flags & OnPath) && highlight_)
        highlight_->setVisible(on);
    if (on && (flags & HasHover))
        run(hover);
}

void ContextMenuOption::run(const Action& action)
{
    // The copy outlives the row, which the action may delete.
    if (Action copy = action)
        copy();
}

int ContextMenuOption::click()
{
    // The flags are read before the callback, which may delete the row.
    const uint8_t before = flags;
    if ((before & Choosable) && (before & Highlighted)) {
        run(choice);
        return (before & KeepOpen) ? Stay : Close;
    }
    services_.sounds.playEffect(SoundEffect::Confirm);
    flags |= Highlighted;
    if (flags & HasHover)
        run(hover);
    return Stay;
}

void ContextMenuOption::secondaryAction()
{
    services_.sounds.playEffect(SoundEffect::Page);
    if ((flags & KeepOpen) && (flags & Choosable))
        run(choice);
}

void ContextMenuLevel::addOption(ContextMenuOption* row)
{
    if (!row)
        return;
    width = std::max(width, row->width());
    rows.emplace_back(row);
    laidOut = false;
}

float ContextMenuLevel::height() const
{
    return float(rows.size()) * rowHeight;
}

ContextMenuManager::ContextMenuManager(const GameServices& services) : services_(services)
{
    readBounds();
}

ContextMenuManager::~ContextMenuManager()
{
    // Only the levels: the view's edges are not read again for a manager that goes.
    closeLevels(levels.size());
}

void ContextMenuManager::readBounds()
{
    const LayersManager& layers = services_.layers;
    leftBound = layers.leftEdge();
    topBound = layers.topEdge();
    rightBound = layers.rightEdge();
    bottomBound = layers.bottomEdge();
}

void ContextMenuManager::keepLeftOf(float x)
{
    // The rows' backgrounds start a cap left of the menu's x, and the bound keeps a cap of its own
    // beyond the menu's right end.
    const float cap = frameSize(services_.atlases, kCaptionCap).x;
    rightBound = std::min(rightBound, x + 2.0f * cap);
    if (ContextMenuLevel* top = topLevel(); top && top->laidOut)
        layout();
}

ContextMenuOption* ContextMenuManager::makeRow(MenuRow row, uint8_t flags)
{
    if (row.hover)
        flags |= ContextMenuOption::HasHover;
    auto* option = new ContextMenuOption(services_, row.text, row.secondText,
                                         uint8_t(flags | (row.keepOpen ? ContextMenuOption::KeepOpen : 0)), font.get());
    option->choice = std::move(row.choice);
    option->hover = std::move(row.hover);
    return option;
}

ContextMenuOption* ContextMenuManager::makeOption(MenuRow row)
{
    return makeRow(std::move(row), ContextMenuOption::Choosable);
}

ContextMenuOption* ContextMenuManager::makeLabel(MenuRow row)
{
    row.choice = nullptr;
    return makeRow(std::move(row), 0);
}

ContextMenuOption* ContextMenuManager::makeGreyedOption(MenuRow row)
{
    return makeRow(std::move(row), ContextMenuOption::Choosable | ContextMenuOption::Greyed);
}

void ContextMenuManager::setFont(Kestra::CountedRef<Kestra::Font> newFont)
{
    font = newFont;
    rows = new Kestra::Graphics2D::Scene2D();
    texts = new Kestra::Graphics2D::Scene2D();
    // Every piece of the rows comes from the interface atlas: the layer binds its texture once,
    // and each piece's own colour and blending still apply over it.
    Kestra::CountedRef<Kestra::ITexture> interface = services_.atlases.atlasTexture(AtlasesManager::kInterface);
    if (!interface)
        return;
    rows->useSharedAppearance = true;
    rows->materialFromLayer = false;
    rows->sharedAppearance = AtlasesManager::sharedAppearance(interface.get(), 1);
}

void ContextMenuManager::reset()
{
    closeLevels(levels.size());
    readBounds();
    closedAction = nullptr;
    cancelAction = nullptr;
    font = nullptr;
    rows = nullptr;
    texts = nullptr;
}

ContextMenuLevel* ContextMenuManager::open(float x, float y, const wchar_t*, uint8_t skipScreen)
{
    closeLevels(levels.size());
    // A cancel callback of the old menu that never ran is not this menu's.
    cancelAction = nullptr;
    closedAction = nullptr;
    ++opens;
    services_.input.setTooltip(L" ");
    openY = menuY = y;
    openX = x;
    // The view's edges as they are now: the window may have changed height since the last menu.
    readBounds();
    skipScreenFlag = skipScreen != 0;
    services_.sounds.playEffect(SoundEffect::Collapse);
    levels.push_back(std::make_unique<ContextMenuLevel>(rowHeight()));
    return levels.back().get();
}

ContextMenuLevel* ContextMenuManager::openSubmenu(uint8_t rowIndex)
{
    ContextMenuLevel* top = topLevel();
    if (!top || rowIndex >= top->rowCount())
        return nullptr;
    detachLevel(*top);
    ContextMenuOption* row = top->row(rowIndex);
    path.push_back(row);
    row->flags |= ContextMenuOption::OnPath;
    if (rows && texts)
        row->attach(*rows, *texts);
    levels.push_back(std::make_unique<ContextMenuLevel>(rowHeight()));
    services_.sounds.playEffect(SoundEffect::Page);
    return levels.back().get();
}

void ContextMenuManager::show(ContextMenuOption::Action cancel, ContextMenuOption::Action closed)
{
    if (!closedAction)
        closedAction = std::move(closed);
    if (!cancelAction)
        cancelAction = std::move(cancel);
    ContextMenuLevel* top = topLevel();
    if (!top || top->laidOut)
        return;
    // The level's rows are new on the screen: a key or click made before its first frame was
    // presented (typed ahead where a row was to appear) was made at what the screen showed before,
    // and reaches none of them; nor does one made before the player can have seen them (a double
    // click on the row that opened a submenu). So does the release of a press that opened the
    // menu, as old as its press: it chooses nothing. A menu the player's own click opens (the
    // right button's, or the left's on what the menu is about, as a nation's row) waits half as
    // long: the player expects it there, and aiming at a row takes longer than that, while the
    // full wait was felt as rows that ignore a quick click; a double click or a bounced button
    // still comes well within it.
    const bool ownClick =
        levels.size() == 1 && (services_.input.rightReleased() || services_.input.leftReleased());
    const uint32_t wait = GInputManager::reactionIntervalMs();
    services_.input.showingSomethingToRead(this, ownClick ? wait / 2 : wait);
    rebuildPath();
    showLevel(*top);
    layout();
}

void ContextMenuManager::rebuildPath()
{
    const ContextMenuLevel* top = topLevel();
    for (ContextMenuOption* row : path) {
        if (rows && texts)
            row->detach(*rows, *texts);
        row->build(top ? top->width : row->builtWidth);
        if (rows && texts)
            row->attach(*rows, *texts);
    }
}

void ContextMenuManager::attachLevel(ContextMenuLevel& level)
{
    if (rows && texts)
        for (auto& row : level.rows)
            row->attach(*rows, *texts);
}

void ContextMenuManager::detachLevel(ContextMenuLevel& level)
{
    if (rows && texts)
        for (auto& row : level.rows)
            row->detach(*rows, *texts);
}

void ContextMenuManager::showLevel(ContextMenuLevel& level)
{
    for (auto& row : level.rows) {
        if (rows && texts)
            row->detach(*rows, *texts);
        row->build(level.width);
        if (rows && texts)
            row->attach(*rows, *texts);
    }
    if (ContextMenuOption* old = level.row(level.highlighted))
        old->setHighlighted(false);
    if (level.rows.empty()) {
        level.highlighted = 255;
        return;
    }
    level.highlighted = 0;
    // May run the hover callback, which may do anything to the menu: nothing of the level is
    // read after it.
    level.rows[0]->setHighlighted(true);
}

void ContextMenuManager::layout()
{
    ContextMenuLevel* top = topLevel();
    if (!top)
        return;
    const float cap = frameSize(services_.atlases, kCaptionCap).x;
    const float h = rowHeight();
    const SpritePanel* last = top->rows.empty() ? nullptr : top->rows.back()->background();
    menuWidth = last ? last->width() : 0.0f;
    float x = openX;
    if (x + menuWidth > rightBound - cap)
        x = rightBound - menuWidth - cap;
    if (x < leftBound + cap)
        x = leftBound + cap;
    const float pathHeight = h * float(path.size());
    const float total = top->height() + pathHeight;
    float y = openY;
    if (total + y > bottomBound - 0.01f)
        y = bottomBound - total - 0.01f;
    if (y < topBound)
        y = topBound;
    menuY = y;
    for (size_t k = 0; k < path.size(); ++k)
        path[k]->setPosition(x, y + float(k) * h);
    top->y = y + pathHeight;
    for (size_t j = 0; j < top->rows.size(); ++j)
        top->rows[j]->setPosition(x, top->y + float(j) * h);
    top->laidOut = true;
}

void ContextMenuManager::closeLevel()
{
    closeLevels(levels.empty() ? 0 : 1);
}

void ContextMenuManager::closeAll()
{
    closeLevels(levels.size());
}

void ContextMenuManager::closeLevels(size_t n)
{
    n = std::min(n, levels.size());
    if (n == 0)
        return;
    services_.sounds.playEffect(SoundEffect::Page);
    for (size_t i = 0; i < n; ++i) {
        detachLevel(*levels.back());
        levels.pop_back();
        if (!path.empty()) {
            ContextMenuOption* row = path.back();
            if (rows && texts)
                row->detach(*rows, *texts);
            row->flags &= uint8_t(~ContextMenuOption::OnPath);
            path.pop_back();
        }
    }
    if (levels.empty()) {
        services_.input.shownNoLonger(this);
        // Taken out first: the callback may open a new menu with callbacks of its own.
        const ContextMenuOption::Action closed = std::exchange(closedAction, nullptr);
        if (closed)
            closed();
        return;
    }
    rebuildPath();
    ContextMenuLevel& top = *levels.back();
    const uint32_t before = opens;
    showLevel(top);
    if (opens == before && isOpen())
        layout();
}

void ContextMenuManager::runCancel()
{
    const ContextMenuOption::Action cancel = std::exchange(cancelAction, nullptr);
    if (cancel)
        cancel();
}

void ContextMenuManager::highlightRow(ContextMenuLevel& level, uint8_t index)
{
    if (ContextMenuOption* old = level.row(level.highlighted))
        old->setHighlighted(false);
    level.highlighted = index;
    services_.sounds.playEffect(SoundEffect::Confirm);
    level.rows[index]->setHighlighted(true);
}

int ContextMenuManager::rowAt(const ContextMenuLevel& level, float x, float y) const
{
    if (level.rows.empty())
        return -1;
    const SpritePanel* area = level.rows.back()->background();
    if (!area || x < area->x() || x > area->x() + area->width() || y < level.y)
        return -1;
    const size_t index = size_t((y - level.y) / rowHeight());
    return index < level.rows.size() ? int(index) : -1;
}

int ContextMenuManager::onPress(float x, float y, bool held)
{
    ContextMenuLevel& level = *levels.back();
    const int index = rowAt(level, x, y);
    if (index < 0)
        return Outside;
    if (services_.input.rightReleased())
        return RightRelease;
    if (index != level.highlighted) {
        highlightRow(level, uint8_t(index));
        return Used;
    }
    if (!held)
        return level.rows[size_t(index)]->click();
    return Outside;
}

bool ContextMenuManager::onPointer(float x, float y, bool held)
{
    if (levels.empty())
        return false;
    if (!held && !path.empty()) {
        const float h = rowHeight();
        const SpritePanel* area = path.back()->background();
        const float bottom = menuY + float(path.size()) * h;
        // The line between the last path row and the first row of the level belongs to the level.
        if (area && x >= area->x() && x <= area->x() + area->width() && y >= menuY && y < bottom) {
            closeLevels(path.size() - size_t((y - menuY) / h));
            return true;
        }
    }
    const uint32_t before = opens;
    const int result = onPress(x, y, held);
    if (held)
        return true;
    switch (result) {
    case Outside:
        if (isOpen()) {
            const ContextMenuOption::Action cancel = std::exchange(cancelAction, nullptr);
            closeAll();
            if (cancel)
                cancel();
        }
        return false;
    case CloseMenu:
        // A choice that opened a new menu keeps it. Otherwise the choice took this frame's
        // input, and the screen is owed the next one: the skip flag was only for a release
        // outside the rows.
        if (opens == before) {
            skipScreenFlag = false;
            closeAll();
        }
        return true;
    case RightRelease:
        runCancel();
        return false;
    default:
        return true;
    }
}

bool ContextMenuManager::handleInput()
{
    GInputManager& input = services_.input;
    if (isOpen() && input.isPressed(InputAction::Escape)) {
        if (levels.size() == 1) {
            const ContextMenuOption::Action cancel = std::exchange(cancelAction, nullptr);
            // Escape is this frame's input; the next frame's is the screen's (unless the cancel
            // callback opens another menu with its own flag).
            skipScreenFlag = false;
            closeAll();
            if (cancel)
                cancel();
        } else {
            closeLevel();
        }
        return true;
    }
    if (isOpen()) {
        ContextMenuLevel& level = *levels.back();
        const int index = rowAt(level, input.pointerPosition.x, input.pointerPosition.y);
        if (index >= 0 && index != level.highlighted)
            highlightRow(level, uint8_t(index));
    }
    const float x = input.buttonPosition.x, y = input.buttonPosition.y;
    if (input.rightReleased()) {
        if (onPointer(x, y, false))
            return true;
    } else if (input.leftPressed() || input.leftHeld()) {
        if (isOpen()) {
            onPress(x, y, true);
            return true;
        }
    } else if (input.leftReleased()) {
        if (onPointer(x, y, false))
            return true;
    }
    return isOpen();
}

void ContextMenuManager::pulseHighlight()
{
    ContextMenuLevel* top = topLevel();
    if (!top)
        return;
    const float alpha = pulse.advance();
    if (ContextMenuOption* row = top->row(top->highlighted))
        row->setAlpha(alpha);
}

void ContextMenuManager::render()
{
    Kestra::Renderer* renderer = Kestra::getBase()->renderer;
    if (!renderer || !isOpen() || !rows || !texts)
        return;
    // The rows stand darkened, none lit, until the menu takes clicks.
    const bool waiting = !services_.input.takingInput();
    const ContextMenuLevel* top = topLevel();
    for (const auto& row : top->rows)
        row->setDimmed(waiting);
    for (ContextMenuOption* row : path)
        row->setDimmed(waiting);
    if (ContextMenuOption* row = top->row(top->highlighted); row && waiting)
        row->setAlpha(0.0f);
    renderer->scenes2D.push_back(rows.get());
    renderer->scenes2D.push_back(texts.get());
}
