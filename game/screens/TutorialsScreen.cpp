// The tutorials screen.
#include "game/screens/TutorialsScreen.h"

#include "game/framework/AtlasesManager.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/saves/SavesManager.h"
#include "game/framework/SoundsManager.h"
#include "game/framework/TextsManager.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/screens/ScreenRenders.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/BottomMenu.h"
#include "game/ui/RUSureDialog.h"
#include "game/ui/ShapeSite.h"

namespace {

constexpr uint8_t kTutorialBackground = 5;
constexpr uint8_t kMenuTutorialAtlas = 42;
// The brown of ink on the parchment.
constexpr Kestra::ColourRGBA kInkColour{58, 38, 20, 255};

}  // namespace

TutorialsScreen::~TutorialsScreen() = default;

// Makes what lasts from create() to destroy(): the rows, the widgets and their group. Their
// pictures are made in enter() and dropped in leave(). The rows come first because the list's
// height is taken from one of them.
void TutorialsScreen::create()
{
    services_.stack.keepTimerPaused = true;
    group_ = std::make_unique<MenuWidgetGroup>(services_);
    group_->setBackCallback(popsTopScreen(services_.stack));
    for (int topic = 0; topic < int(TutorialHintsManager::kTopicCount); ++topic) {
        rows_.push_back(std::make_unique<TutorialListItem>(services_, topic));
        // Plain pointers in the same order as rows_. They stay good while rows_ grows, since the
        // rows themselves are on the heap and do not move.
        rowPointers_.push_back(rows_.back().get());
    }
    const LayersManager* layers = &services_.layers;
    // Minus half the button's width centres it on 0: a frame 400 wide starts at -200. The list and
    // the checkbox share this left edge.
    const float x =
        -services_.atlases.frameSize(AtlasesManager::kInterface, AtlasesManager::kWideButtonFrame).x / 2;
    const float top = layers->topEdge();
    reset_ = std::make_unique<MenuButton>(services_, x, top + layers->toCameraY(70), [this] {
        // The marks show what the hints manager remembers, so after the reset each row has to ask
        // again or old marks would stay.
        services_.hints.resetAll();
        for (auto& row : rows_)
            row->refreshSeenMark();
    });
    // Four rows high: with rows of 60 the list is 240 tall. This needs at least one topic, as the
    // first row is read.
    list_ = std::make_unique<MenuList>(services_, this, x, top + layers->toCameraY(150), 4 * rows_.front()->h);
    hints_ = std::make_unique<MenuCheckbox>(services_, x, top + layers->toCameraY(480), [this] {
        // The checkbox is reached through the member when it is clicked, by which time the
        // assignment has been done.
        services_.hints.setEnabled(hints_->isChecked());
    });
    group_->add(reset_.get());
    group_->add(list_.get());
    group_->add(hints_.get());
}

void TutorialsScreen::destroy()
{
    // The group goes first, as it was given plain pointers to the three widgets; the rows go last,
    // after the list that shows them.
    group_.reset();
    reset_.reset();
    hints_.reset();
    list_.reset();
    rowPointers_.clear();
    rows_.clear();
    // Undoes what create() set, so the timer is not held after this screen.
    services_.stack.keepTimerPaused = false;
}

void TutorialsScreen::enter()
{
    const TextsManager* texts = &services_.texts;
    services_.bottomMenu.setButton3(texts->uiText(TextId::Ui::Back), popsTopScreen(services_.stack));
    services_.bottomMenu.showButton3();
    LayersManager* layers = &services_.layers;
    // The layer has to exist before the widgets below put their visuals on layer 0.
    layers->createLayers(1);
    background_ = services_.atlases.createBackground(kTutorialBackground, AtlasesManager::kNoVariant);
    layers->setBackground(background_->item(0), background_->item(1));
    reset_->createVisuals(0, interfaceSprite(services_.atlases, AtlasesManager::kWideButtonFrame),
                          interfaceSprite(services_.atlases, AtlasesManager::kWideButtonHighlightFrame),
                          texts->uiText(TextId::Ui::ShowHintsAgain), 1.0f);
    // Dark letters: the box stands on the parchment.
    hints_->setCaptionColour(kInkColour);
    hints_->createVisuals(0, texts->uiText(TextId::Ui::ShowHints), interfaceSprite(services_.atlases, AtlasesManager::kCheckBoxFrame),
                          interfaceSprite(services_.atlases, AtlasesManager::kCheckHighlightFrame),
                          interfaceSprite(services_.atlases, AtlasesManager::kTickFrame));
    std::unique_ptr<SpriteHandle> highlight = interfaceSprite(services_.atlases, AtlasesManager::kWideButtonHighlightFrame);
    Toolkit::modulate(*highlight);
    // An alpha of 127 out of 255 makes the highlight about half transparent, so the row's title
    // can be read with it.
    Toolkit::setColour(*highlight, 255, 255, 255, 127);
    list_->createVisuals(0, std::move(highlight), nullptr, [this](ListItem* row) { onTopicChosen(row); });
    list_->select(0);
    // The box is set from the manager on each entry, so it shows the setting in force and not the
    // state it was left in.
    hints_->setChecked(services_.hints.isEnabled());
    services_.sounds.playMusic(1);
}

void TutorialsScreen::leave()
{
    background_.reset();
    // Only the visuals go, and before the layers are cleared; the widgets stay, so that enter()
    // can dress them again.
    list_->releaseVisuals();
    reset_->releaseVisuals();
    hints_->releaseVisuals();
    services_.layers.releaseBackground();
    services_.layers.clearLayers();
    services_.atlases.unload(kMenuTutorialAtlas);
    // Refused while another copy holds the saved games' folder: kept, and written with the next save.
    if (const SavesManager::SaveResult saved = services_.saves.saveSettings(); !saved)
        services_.dialog.showCard({.text = saved.pending ? kPendingText : kNotSavedText});
}

void TutorialsScreen::handleInput()
{
    // The pointer is handled only when the keys took nothing, so one frame does not answer both.
    if (!group_->handleKeys())
        group_->handlePointer();
}

void TutorialsScreen::render()
{
    renderScreen(services_.layers);
}

void TutorialsScreen::onTopicChosen(ListItem* row)
{
    // A null row, or one of another kind, gives null here and is ignored.
    auto* topic = dynamic_cast<TutorialListItem*>(row);
    if (!topic)
        return;
    services_.hints.show(unsigned(topic->topic()), false);
    // Asks the manager again after show(), so the mark follows its record instead of being
    // switched on blindly.
    topic->refreshSeenMark();
}

