// The campaign set-up screens.
#include "game/screens/CampaignSetupScreens.h"

#include "engine/graphics2d/TextLayout.h"
#include "engine/render/TextureMaterial.h"
#include "game/campaign/CampaignMapScreen.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/framework/SoundsManager.h"
#include "game/framework/TextsManager.h"
#include "game/screens/MultiCampaignSelectionScreen.h"
#include "game/screens/ScreenRenders.h"
#include "game/screens/SlotSelectionScreen.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/BottomMenu.h"
#include "game/ui/BusyStateNotifier.h"
#include "game/ui/RUSureDialog.h"

#include <iterator>

namespace {

void rowSelected(void* owner, ListItem* row)
{
    if (row)
        static_cast<CampaignSetupScreen*>(owner)->showDescription(*static_cast<CampaignListItem*>(row));
}

void listActivated(void* owner, ListItem*)
{
    static_cast<CampaignSetupScreen*>(owner)->startCampaign();
}

void doNothing(void*) {}

Kestra::CountedRef<Kestra::Graphics2D::String2D> whiteText(Kestra::Font* font)
{
    Kestra::CountedRef<Kestra::Graphics2D::String2D> text(new Kestra::Graphics2D::String2D());
    text->setFont(font);
    text->setColour(255, 255, 255, 255);
    return text;
}

}  // namespace

CampaignSetupScreen::CampaignSetupScreen(int mode, std::vector<int> campaignIds)
    : mode_(mode), campaignIds_(std::move(campaignIds))
{
}

CampaignSetupScreen::~CampaignSetupScreen() = default;

void CampaignSetupScreen::create()
{
    group_ = std::make_unique<MenuWidgetGroup>();
    group_->setBackCallback(this, popTopScreen);
    for (int id : campaignIds_)
        rows_.push_back(std::make_unique<CampaignListItem>(id));
    rowView_.clear();
    for (auto& row : rows_)
        rowView_.push_back(row.get());
    list_ = std::make_unique<MenuList>(this, listX(), listY(), ScreenLayout::py(kListHeightPixels));
    group_->add(list_.get());
    createExtras(*group_);
}

void CampaignSetupScreen::destroy()
{
    group_.reset();
    list_.reset();
    destroyExtras();
    rowView_.clear();
    rows_.clear();
}

void CampaignSetupScreen::enter()
{
    BottomMenu* bar = BottomMenu::instance();
    bar->setButton3(TextsManager::instance()->uiText(49), this, popTopScreen);
    bar->showButton3();
    // A campaign map that refused its files has popped back: its "Loading..." must not stay.
    if (loadState_ != Idle)
        BusyStateNotifier::instance()->hide();
    loadState_ = Idle;
    GameModeSettings::instance()->setSessionKind(0);
    LayersManager* layers = LayersManager::instance();
    AtlasesManager* atlases = AtlasesManager::instance();
    layers->createLayers(1);
    background = atlases->createBackground(3, AtlasesManager::kNoVariant);
    layers->setBackground(background->item(0), background->item(1));
    enterExtras();
    std::unique_ptr<SpriteHandle> highlight = atlases->createSprite(AtlasesManager::kInterface, 19);
    if (Kestra::TextureMaterial* texture = highlight->textureMaterial())
        texture->envMode = Kestra::TextureMaterial::EnvModulate;
    if (Kestra::Material* material = highlight->material()) {
        material->blending = true;
        material->colour = {255, 255, 255, 127};
    }
    list_->createVisuals(0, std::move(highlight), this, rowSelected, this, listActivated);
    description_ = makeDescription();
    layers->addShape(0, description_.get());
    list_->select(0);
    title_ = makeTitle();
    layers->addShape(0, title_.get());
    SoundsManager::instance()->playMusic(1);
}

void CampaignSetupScreen::leave()
{
    LayersManager* layers = LayersManager::instance();
    for (auto* text : {&title_, &description_}) {
        if (*text)
            layers->removeShape(0, text->get());
        *text = nullptr;
    }
    background.reset();
    list_->releaseVisuals();
    leaveExtras();
    layers->releaseBackground();
    layers->clearLayers();
    AtlasesManager::instance()->unload(43);
}

void CampaignSetupScreen::handleInput()
{
    if (!group_->handleKeys())
        group_->handlePointer();
}

void CampaignSetupScreen::render()
{
    renderScreen();
}

void CampaignSetupScreen::update()
{
    if (loadState_ == NoticeShown) {
        loadState_ = Starting;
    } else if (loadState_ == Starting && !startPushed_) {
        startPushed_ = true;
        GameModeSettings* settings = GameModeSettings::instance();
        settings->setCampaignMode(mode_);
        GameStateStack::instance()->push(
            new CampaignMapScreen(GameModeSettings::campaignName(settings->campaignId()), false));
    }
}

void CampaignSetupScreen::showDescription(const CampaignListItem& row)
{
    if (!description_)
        return;
    const wchar_t* text = TextsManager::instance()->campaignDescription(uint8_t(row.campaignId()));
    description_->setText(text ? text : L"");
}

void CampaignSetupScreen::startCampaign()
{
    const auto* row = static_cast<const CampaignListItem*>(list_->selectedItem());
    if (!row || loadState_ != Idle)
        return;
    std::string missing;
    if (!SlotSelectionScreen::campaignFilesPresent(row->campaignId(), missing)) {
        const std::wstring text = L"This campaign cannot be started: " + std::wstring(missing.begin(), missing.end()) +
                                  L" is missing.";
        RUSureDialog::instance()->showCard(std::make_unique<BasicTextCard>(text), RUSureDialogRequest::OkOnly,
                                           nullptr, nullptr, nullptr, nullptr, false);
        return;
    }
    GameModeSettings* settings = GameModeSettings::instance();
    settings->startNewGame();
    applyChoices();
    settings->setCampaignId(row->campaignId());
    settings->commitSlot();
    SlotSelectionScreen::showLoadingNotice();
    loadState_ = NoticeShown;
    startPushed_ = false;
}

// The campaigns for one player.

LargeCampaignScreen::LargeCampaignScreen()
    : CampaignSetupScreen(1, std::vector<int>(std::begin(kCampaigns), std::end(kCampaigns)))
{
}

float LargeCampaignScreen::listX() const
{
    return ScreenLayout::left() + ScreenLayout::dx(35);
}

float LargeCampaignScreen::listY() const
{
    return ScreenLayout::referenceLine() + ScreenLayout::dy(25);
}

void LargeCampaignScreen::enterExtras()
{
    GameModeSettings::instance()->disableHotSeat();
}

Kestra::CountedRef<Kestra::Graphics2D::String2D> LargeCampaignScreen::makeDescription() const
{
    auto text = whiteText(LayersManager::instance()->secondFont().get());
    text->setPosition(ScreenLayout::left() + ScreenLayout::px(510), ScreenLayout::referenceLine() + ScreenLayout::py(30));
    text->setBoxSize(ScreenLayout::dx(200), ScreenLayout::dy(200));
    text->setFlags(0x49);
    return text;
}

Kestra::CountedRef<Kestra::Graphics2D::String2D> LargeCampaignScreen::makeTitle() const
{
    auto text = whiteText(LayersManager::instance()->mainFont().get());
    const wchar_t* title = TextsManager::instance()->screenTitle(3);
    text->setText(title ? title : L"");
    text->setPosition(ScreenLayout::left() + ScreenLayout::dx(35), ScreenLayout::referenceLine() + ScreenLayout::dy(5));
    text->setBoxSize(ScreenLayout::dx(200), ScreenLayout::dy(20));
    text->setFlags(Kestra::Graphics2D::TextCentre | Kestra::Graphics2D::TextCentreVertically);
    return text;
}

// The two-player campaigns.

MultiCampaignScreen::MultiCampaignScreen()
    : CampaignSetupScreen(3, std::vector<int>(std::begin(kCampaigns), std::end(kCampaigns)))
{
}

float MultiCampaignScreen::listX() const
{
    return ScreenLayout::left() + ScreenLayout::dx(35);
}

float MultiCampaignScreen::listY() const
{
    return ScreenLayout::top() + ScreenLayout::dy(45);
}

void MultiCampaignScreen::createExtras(MenuWidgetGroup& group)
{
    const float x = ScreenLayout::left() + ScreenLayout::dx(250);
    cooperative_ = std::make_unique<MenuCheckbox>(x, ScreenLayout::top() + ScreenLayout::dy(212), this, doNothing);
    secondOption_ = std::make_unique<MenuCheckbox>(x, ScreenLayout::top() + ScreenLayout::dy(242), this, doNothing);
    group.add(cooperative_.get());
    group.add(secondOption_.get());
}

void MultiCampaignScreen::destroyExtras()
{
    cooperative_.reset();
    secondOption_.reset();
}

void MultiCampaignScreen::enterExtras()
{
    AtlasesManager* atlases = AtlasesManager::instance();
    const TextsManager* texts = TextsManager::instance();
    for (auto [box, text] : {std::pair{cooperative_.get(), 83u}, std::pair{secondOption_.get(), 82u}})
        box->createVisuals(0, texts->uiText(text), atlases->createSprite(AtlasesManager::kInterface, 7),
                           atlases->createSprite(AtlasesManager::kInterface, 9),
                           atlases->createSprite(AtlasesManager::kInterface, 8));
}

void MultiCampaignScreen::leaveExtras()
{
    cooperative_->releaseVisuals();
    secondOption_->releaseVisuals();
}

Kestra::CountedRef<Kestra::Graphics2D::String2D> MultiCampaignScreen::makeDescription() const
{
    auto text = whiteText(LayersManager::instance()->secondFont().get());
    text->setPosition(ScreenLayout::left() + ScreenLayout::dx(250), ScreenLayout::top() + ScreenLayout::dy(40));
    text->setBoxSize(ScreenLayout::dx(200), ScreenLayout::dy(200));
    text->setFlags(0x49);
    return text;
}

Kestra::CountedRef<Kestra::Graphics2D::String2D> MultiCampaignScreen::makeTitle() const
{
    return makeScreenTitle(4);
}

void MultiCampaignScreen::applyChoices()
{
    GameModeSettings* settings = GameModeSettings::instance();
    settings->setCooperative(cooperative_->isChecked());
    settings->setMultiCampaignOption2(secondOption_->isChecked());
}
