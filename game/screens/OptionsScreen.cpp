// The options screen.
#include "game/screens/OptionsScreen.h"

#include "engine/graphics2d/TextLayout.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/saves/SavesManager.h"
#include "game/framework/SoundsManager.h"
#include "game/framework/TextsManager.h"
#include "game/screens/ScreenRenders.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/BottomMenu.h"
#include "game/ui/RUSureDialog.h"

namespace {

// Lets the player change sound volumes, difficulty, the display of computer moves, autosave and
// the move range. create builds the controls, and their callbacks write each change straight into
// the settings or the sound manager. enter creates the visuals and then loads the current values
// into the controls, so what is shown follows the settings and not the last visit. leave drops the
// visuals and saves the settings. The difficulty row exists only in the kFromMainMenu mode, and
// each method that uses its buttons has to respect that.
constexpr uint8_t kOptionsBackground = 2;
constexpr uint8_t kMenuOptionsAtlas = 40;
constexpr uint16_t kMusicTrack = 27, kEffectsTrack = 60, kKnob = 38, kKnobHighlight = 39;
constexpr uint16_t kRadioBox = 35, kRadioHighlight = 37, kRadioDot = 36;
constexpr TextId::Ui kDifficultyTexts[3] = {TextId::Ui::Easy, TextId::Ui::Normal, TextId::Ui::Hard};
// Button order, which is not the order of the stored values: AtWarOnly is button 1 but value 2,
// None is button 2 but value 1.
constexpr TextId::Ui kMoveDisplayTexts[3] = {TextId::Ui::EveryMove, TextId::Ui::AtWarOnly, TextId::Ui::None};

// Design units a below the line 300 pixels above the view's centre.
float belowReference(float a)
{
    return ScreenLayout::referenceLine() + ScreenLayout::dy(a);
}

// The left edges of the three buttons of a row.
float columnX(const LayersManager& layers, int i)
{
    const float left = layers.leftEdge();
    // The first button does not follow the formula, which would put it at 20 units; it starts at
    // 60.
    if (i == 0)
        return left + layers.designX(60.0f);
    // The view less a margin of 20 units on each side is cut into three equal columns. In a view
    // 800 units wide a column is 760 / 3, about 253.3, so button 1 starts near 273.3 and button 2
    // near 526.7.
    return left + layers.designX(20.0f) + float(i) * (layers.viewWidth() - layers.designX(40.0f)) / 3.0f;
}

}  // namespace

OptionsScreen::OptionsScreen(const UiServices& services, uint8_t mode) : services_(services), mode_(mode) { }

OptionsScreen::~OptionsScreen() = default;

float OptionsScreen::moveDisplayRow() const
{
    // Without the difficulty heading at 70 and its buttons at 100, this row moves up by 30 units.
    // The heading placed in enter moves by the same amount and stays 30 above the row.
    return belowReference(mode_ == kFromMainMenu ? 160.0f : 130.0f);
}

void OptionsScreen::create()
{
    group_ = std::make_unique<MenuWidgetGroup>(services_);
    group_->setBackCallback(popsTopScreen(services_.stack));

    const SoundsManager* sounds = &services_.sounds;
    const float left = services_.layers.leftEdge(), top = services_.layers.topEdge();
    const float width = services_.layers.toCameraX(205), height = services_.layers.toCameraY(20);
    // The callback reads music_ when it runs, not when it is made, so it relies on the slider
    // being stored in music_ by then. The effects slider and the two checkboxes below work the
    // same way with their own members.
    music_ = std::make_unique<MenuSoundSlider>(services_, MenuSoundSlider::Setup{
        .frameX = left + services_.layers.toCameraX(167),
        .frameY = top + services_.layers.toCameraY(9),
        .x = left + services_.layers.toCameraX(242),
        .y = top + services_.layers.toCameraY(35),
        .w = width,
        .h = height,
        .value = sounds->musicVolume(),
        .onChange = [this] { services_.sounds.setMusicVolume(music_->value()); }});
    effects_ = std::make_unique<MenuSoundSlider>(services_, MenuSoundSlider::Setup{
        .frameX = left + services_.layers.toCameraX(581),
        .frameY = top + services_.layers.toCameraY(9),
        .x = left + services_.layers.toCameraX(652),
        .y = top + services_.layers.toCameraY(35),
        .w = width,
        .h = height,
        .value = sounds->effectVolume(),
        .onChange = [this] { services_.sounds.setEffectVolume(effects_->value()); }});

    // In any other mode difficulty_ and difficultyGroup_ stay null. The same test guards each
    // later call on these buttons; a new use needs it too.
    if (mode_ == kFromMainMenu) {
        difficultyGroup_ = std::make_unique<MenuRadioGroup>(true);
        for (int i = 0; i < 3; ++i) {
            // The button's index is passed on as the difficulty, so the buttons must stay in the
            // order of kDifficultyTexts: 0 Easy, 1 Normal, 2 Hard.
            difficulty_[size_t(i)] = std::make_unique<MenuRadioButton>(services_, 
                columnX(services_.layers, i), belowReference(100.0f), [this, i] { services_.settings.setDifficulty(i); });
            difficulty_[size_t(i)]->joinGroup(difficultyGroup_.get());
        }
    }
    // Here the index is not the value: the callback looks it up in kMoveDisplayOfButton, and enter
    // does the reverse when it picks the button to check. The two mappings have to change
    // together.
    for (int i = 0; i < 3; ++i)
        moveDisplay_[size_t(i)] = std::make_unique<MenuRadioButton>(
            services_, columnX(services_.layers, i), moveDisplayRow(),
            [this, i] { services_.settings.setMoveDisplay(kMoveDisplayOfButton[i]); });
    moveDisplayGroup_ = std::make_unique<MenuRadioGroup>(true);
    for (auto& button : moveDisplay_)
        button->joinGroup(moveDisplayGroup_.get());

    const float boxX = left + services_.layers.designX(100.0f);
    autoSave_ = std::make_unique<MenuCheckbox>(services_, boxX, belowReference(200.0f), [this] {
        services_.settings.setAutoSave(autoSave_->isChecked());
    });
    moveRange_ = std::make_unique<MenuCheckbox>(services_, boxX, belowReference(230.0f), [this] {
        services_.settings.setShowMoveRange(moveRange_->isChecked());
    });

    group_->add(music_.get());
    group_->add(effects_.get());
    if (mode_ == kFromMainMenu)
        for (auto& button : difficulty_)
            group_->add(button.get());
    for (auto& button : moveDisplay_)
        group_->add(button.get());
    group_->add(autoSave_.get());
    group_->add(moveRange_.get());
    // Set for the whole time between create and destroy, not just between enter and leave, so it
    // still holds while another screen covers this one.
    services_.stack.keepTimerPaused = true;
}

void OptionsScreen::destroy()
{
    // Takes things down from the users to the used: the widget group before its widgets, and each
    // radio group after the buttons that joined it. Resetting the difficulty members is harmless
    // when the mode never made them.
    group_.reset();
    music_.reset();
    effects_.reset();
    for (auto& button : difficulty_)
        button.reset();
    difficultyGroup_.reset();
    for (auto& button : moveDisplay_)
        button.reset();
    moveDisplayGroup_.reset();
    autoSave_.reset();
    moveRange_.reset();
    services_.stack.keepTimerPaused = false;
}

// Makes a heading as wide as the view and 25 units high, with y as the top of its box, so the text
// is centred 12.5 units below y. The caller has to hold the returned reference and add the shape
// to a layer itself.
Kestra::CountedRef<Kestra::Graphics2D::String2D> OptionsScreen::heading(const wchar_t* text, float y) const
{
    Kestra::CountedRef<Kestra::Graphics2D::String2D> line = new Kestra::Graphics2D::String2D();
    line->setFont(services_.layers.mainFont().get());
    line->setColour(255, 255, 255, 255);
    line->setText(text);
    line->setBoxSize(services_.layers.viewWidth(), services_.layers.designY(25.0f));
    line->setFlags(Kestra::Graphics2D::TextCentre | Kestra::Graphics2D::TextCentreVertically);
    line->setPosition(services_.layers.leftEdge(), y);
    return line;
}

void OptionsScreen::enter()
{
    const TextsManager* texts = &services_.texts;
    services_.bottomMenu.setButton3(texts->uiText(TextId::Ui::Back), popsTopScreen(services_.stack));
    services_.bottomMenu.showButton3();
    // Layer 0 must be there before the background, the controls and the headings are put on it.
    services_.layers.createLayers(1);
    background_ = services_.atlases.createBackground(kOptionsBackground, AtlasesManager::kNoVariant);
    services_.layers.setBackground(background_->item(0), background_->item(1));

    music_->attach(0, interfaceSprite(services_.atlases, kMusicTrack), interfaceSprite(services_.atlases, kKnob), interfaceSprite(services_.atlases, kKnobHighlight));
    effects_->attach(0, interfaceSprite(services_.atlases, kEffectsTrack), interfaceSprite(services_.atlases, kKnob), interfaceSprite(services_.atlases, kKnobHighlight));
    if (mode_ == kFromMainMenu)
        for (int i = 0; i < 3; ++i)
            difficulty_[size_t(i)]->createVisuals(0, texts->uiText(kDifficultyTexts[i]), interfaceSprite(services_.atlases, kRadioBox),
                interfaceSprite(services_.atlases, kRadioHighlight), interfaceSprite(services_.atlases, kRadioDot));
    for (int i = 0; i < 3; ++i)
        moveDisplay_[size_t(i)]->createVisuals(0, texts->uiText(kMoveDisplayTexts[i]), interfaceSprite(services_.atlases, kRadioBox),
            interfaceSprite(services_.atlases, kRadioHighlight), interfaceSprite(services_.atlases, kRadioDot));
    autoSave_->createVisuals(0, texts->uiText(TextId::Ui::Autosave), interfaceSprite(services_.atlases, AtlasesManager::kCheckBoxFrame),
                             interfaceSprite(services_.atlases, AtlasesManager::kCheckHighlightFrame),
                             interfaceSprite(services_.atlases, AtlasesManager::kTickFrame));
    moveRange_->createVisuals(
        0, texts->labelText(TextId::Label::ShowMoveRange), interfaceSprite(services_.atlases, AtlasesManager::kCheckBoxFrame),
        interfaceSprite(services_.atlases, AtlasesManager::kCheckHighlightFrame), interfaceSprite(services_.atlases, AtlasesManager::kTickFrame));

    // Heading and row keep their distance in both modes: 130 above 160 from the main menu, 100
    // above 130 otherwise.
    moveDisplayHeading_ = heading(texts->labelText(TextId::Label::ComputerMoves), belowReference(mode_ == kFromMainMenu ? 130.0f : 100.0f));
    services_.layers.addShape(0, moveDisplayHeading_.get());
    if (mode_ == kFromMainMenu) {
        difficultyHeading_ = heading(texts->labelText(TextId::Label::Difficulty), belowReference(70.0f));
        services_.layers.addShape(0, difficultyHeading_.get());
    }

    const GameModeSettings* settings = &services_.settings;
    if (mode_ == kFromMainMenu) {
        const Difficulty difficulty = settings->difficultyLevel();
        // Turns the level back into a button index; a level that is neither Hard nor Normal checks
        // button 0, Easy.
        difficulty_[difficulty == Difficulty::Hard ? 2 : difficulty == Difficulty::Normal ? 1 : 0]->setChecked(true);
    }
    const int display = settings->moveDisplay();
    // Swaps 1 and 2 to get from value to button: value 1 checks button 2, None, and value 2 checks
    // button 1, AtWarOnly. Any other value checks button 0, EveryMove.
    moveDisplay_[display == 1 ? 2 : display == 2 ? 1 : 0]->setChecked(true);
    autoSave_->setChecked(settings->isAutoSave());
    moveRange_->setChecked(settings->showMoveRange());
    const SoundsManager* sounds = &services_.sounds;
    // create read the volumes only once, so they are read again here in case they changed since.
    music_->setValue(sounds->musicVolume());
    effects_->setValue(sounds->effectVolume());
    services_.sounds.playMusic(1);
}

// Saving happens here, once per visit, and not in the callbacks, which only change the values in
// use. A failed save does not keep the screen open: it shows a card, with the pending text when
// the result says the write is still to come and the not-saved text otherwise.
void OptionsScreen::leave()
{
    background_.reset();
    music_->releaseVisuals();
    effects_->releaseVisuals();
    if (mode_ == kFromMainMenu)
        for (auto& button : difficulty_)
            button->releaseVisuals();
    for (auto& button : moveDisplay_)
        button->releaseVisuals();
    autoSave_->releaseVisuals();
    moveRange_->releaseVisuals();
    difficultyHeading_ = nullptr;
    moveDisplayHeading_ = nullptr;
    services_.layers.releaseBackground();
    services_.layers.clearLayers();
    // Unloaded only after the background and all controls have released the sprites they held.
    services_.atlases.unload(kMenuOptionsAtlas);
    // Refused while another copy holds the saved games' folder: kept, and written with the next save.
    if (const SavesManager::SaveResult saved = services_.saves.saveSettings(); !saved)
        services_.dialog.showCard({.text = saved.pending ? kPendingText : kNotSavedText});
}

void OptionsScreen::handleInput()
{
    // Keys come first; the pointer is looked at only if handleKeys reports that it used nothing.
    if (!group_->handleKeys())
        group_->handlePointer();
}

void OptionsScreen::render()
{
    renderScreen(services_.layers);
}
