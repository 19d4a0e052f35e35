// The two-player screen.
#include "game/screens/MultiCampaignSelectionScreen.h"

#include "engine/graphics2d/TextLayout.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/framework/TextsManager.h"
#include "game/screens/ScreenRenders.h"
#include "game/screens/SingleBattleScreen.h"
#include "game/screens/SlotSelectionScreen.h"
#include "game/ui/BottomMenu.h"

// Offers the choice between a single battle and a two-player campaign, and holds two helpers for
// screens with a title. makeScreenTitle builds the title text, which the caller must keep and add
// to a layer; releaseTitledScreen undoes that together with the background and the button visuals.
// The screen itself makes its buttons in create, dresses them in enter, and hands its members to
// releaseTitledScreen in leave. Back is wired twice, to the group and to the bottom bar, and both
// pop the screen.
Kestra::CountedRef<Kestra::Graphics2D::String2D> makeScreenTitle(const GameServices& services, TextId::ScreenTitle id)
{
    LayersManager* layers = &services.layers;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> title(new Kestra::Graphics2D::String2D());
    title->setFont(layers->mainFont().get());
    title->setColour(255, 255, 255, 255);
    const wchar_t* text = services.texts.screenTitle(id);
    // A null title becomes an empty string, so setText is never given null.
    title->setText(text ? text : L"");
    // The box starts 10 design units below the top edge and is 20 high with the text centred in
    // it, so the middle of the line lies 20 units down.
    title->setPosition(layers->leftEdge(), layers->topEdge() + ScreenLayout::dy(10));
    title->setBoxSize(layers->viewWidth(), ScreenLayout::dy(20));
    title->setFlags(Kestra::Graphics2D::TextCentre | Kestra::Graphics2D::TextCentreVertically);
    return title;
}

MultiCampaignSelectionScreen::~MultiCampaignSelectionScreen() = default;

void MultiCampaignSelectionScreen::create()
{
    group_ = std::make_unique<MenuWidgetGroup>(services_);
    // Same order as kButtonTops and kButtonTexts: entry 0 is the single battle at top 50, entry 1
    // the campaign at top 125.
    const MenuWidgetBase::Action actions[2] = {
        [this] { services_.stack.push(new SingleBattleScreen(services_)); },
        [this] { services_.stack.push(new SlotSelectionScreen(services_, GameModeSettings::kMultiCampaign)); }};
    const LayersManager* layers = &services_.layers;
    const float centre = (layers->leftEdge() + layers->rightEdge()) * 0.5f;
    for (int i = 0; i < 2; ++i)
        buttons[size_t(i)] = std::make_unique<MenuButton>(services_, centre - ScreenLayout::dx(kButtonOffset),
                                                          ScreenLayout::top() + ScreenLayout::dy(kButtonTops[i]),
                                                          actions[i]);
    group_->setBackCallback(popsTopScreen(services_.stack));
    for (auto& button : buttons)
        group_->add(button.get());
}

void MultiCampaignSelectionScreen::destroy()
{
    // The group holds no ownership of the buttons added to it, so it is dropped before them.
    group_.reset();
    for (auto& button : buttons)
        button.reset();
}

void MultiCampaignSelectionScreen::enter()
{
    BottomMenu* bar = &services_.bottomMenu;
    TextsManager* texts = &services_.texts;
    // The bar is shared between screens, so its text and action are set again on every entry.
    bar->setButton3(texts->uiText(TextId::Ui::Back), popsTopScreen(services_.stack));
    bar->showButton3();
    services_.settings.enableHotSeat();
    LayersManager* layers = &services_.layers;
    AtlasesManager* atlases = &services_.atlases;
    layers->createLayers(1);
    background = atlases->createBackground(1, AtlasesManager::kNoVariant);
    layers->setBackground(background->item(0), background->item(1));
    for (int i = 0; i < 2; ++i)
        buttons[size_t(i)]->createVisuals(0, atlases->createSprite(AtlasesManager::kInterface, 18),
                                          atlases->createSprite(AtlasesManager::kInterface, 19),
                                          texts->uiText(kButtonTexts[i]), 1.0f);
    // title_ keeps the reference while the shape is on the layer; leave needs it to take the same
    // shape off again.
    title_ = makeScreenTitle(services_, TextId::ScreenTitle::TwoPlayers);
    layers->addShape(0, title_.get());
}

void releaseTitledScreen(const GameServices& services, Kestra::CountedRef<Kestra::Graphics2D::String2D>& title,
                         std::unique_ptr<SpritePanel>& background,
                         std::span<const std::unique_ptr<MenuButton>> buttons)
{
    LayersManager* layers = &services.layers;
    // The title must come off layer 0 while the reference is still held; a screen without a title
    // may pass a null one. The buttons get no such check, so each of them must exist.
    if (title)
        layers->removeShape(0, title.get());
    title = nullptr;
    background.reset();
    for (const auto& button : buttons)
        button->releaseVisuals();
    layers->releaseBackground();
    layers->clearLayers();
    services.atlases.unload(37);
}

void MultiCampaignSelectionScreen::leave()
{
    // title_ and background go by reference and come back empty, ready for the next enter.
    releaseTitledScreen(services_, title_, background, buttons);
}

void MultiCampaignSelectionScreen::handleInput()
{
    if (!group_->handleKeys())
        group_->handlePointer();
}

void MultiCampaignSelectionScreen::render()
{
    renderScreen(services_.layers);
}

