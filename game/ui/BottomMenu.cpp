// The bottom button bar.
#include "game/ui/BottomMenu.h"

#include "engine/base/Base.h"
#include "engine/render/Renderer.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/GInputManager.h"
#include "game/framework/LayersManager.h"
#include "game/framework/SoundsManager.h"

#include <algorithm>

namespace {

// Keeps three button slots through screen changes: the stack listener empties and hides the bar as
// a change begins and shows it as the change ends, so a slot filled before the change is lost. The
// sprites are built by the first setButton, and until then a null background_ stands for a bar
// with nothing to draw or hit. handleInput turns a press and its release into one click, while
// used, active, held and takingInput_ decide which slots answer and which are greyed.
constexpr uint16_t kAreaFrame = 5;

// Hides the bar over each change of screens and shows it after.
class BarOverScreenChanges : public StackListener {
public:
    void stackChangeBegins() override { BottomMenu::instance()->reset(); }
    void stackChangeEnds() override { BottomMenu::instance()->show(); }
};

}  // namespace

StackListener& BottomMenu::stackListener()
{
    // One listener for the program's life: the reference stays good when the bar is destroyed and
    // made again, since the listener holds no state and asks for the instance at each call.
    static BarOverScreenChanges listener;
    return listener;
}

BottomMenu::BottomMenu(const GameServices& services) : services_(services), layer(new Kestra::Graphics2D::Scene2D()) {}

BottomMenu::~BottomMenu()
{
    for (std::unique_ptr<TexButton>& button : buttons)
        if (button)
            button->detach();
    if (background_)
        layer->removeChild(background_->node());
}

void BottomMenu::createVisuals()
{
    AtlasesManager& atlases = services_.atlases;
    LayersManager& layers = services_.layers;
    background_ = atlases.createSprite(AtlasesManager::kInterface, kAreaFrame, 0);
    layer->addChild(background_->node());
    // Kept hidden: only its position and size count, as containsPoint reads the press area from
    // them.
    background_->setVisible(false);
    for (std::unique_ptr<TexButton>& button : buttons) {
        button = std::make_unique<TexButton>(services_, 0.0f, 0.0f, L"", nullptr);
        button->attachToGroup(layer, atlases.createSprite(AtlasesManager::kInterface, AtlasesManager::kButtonFrame, 0),
                              layers.mainFont().get(), 1.0f, 1.0f);
        button->setHighlightSprite(
            atlases.createSprite(AtlasesManager::kInterface, AtlasesManager::kButtonHighlightFrame, 0));
        button->setVisible(false);
    }
    // Slots start free and on. setButton marks its slot after this call, as the fill would wipe an
    // earlier mark; a setActive made before the first setButton is wiped too.
    used.fill(false);
    active.fill(true);
    layout();
}

void BottomMenu::layout()
{
    const LayersManager& layers = services_.layers;
    // The buttons share one frame, so the first one's size serves for all. With a right edge at
    // 400, a width of 200 and one camera unit to the pixel, positionX is 172 and x is 200: the
    // buttons end at the edge.
    const float w = buttons[0]->width(), h = buttons[0]->height();
    positionX = layers.rightEdge() - layers.toCameraX(28) - w;
    positionY = layers.bottomEdge() - layers.toCameraY(0) - 3.0f * h;
    background_->moveTo(positionX, positionY);
    const float x = positionX + layers.toCameraX(28);
    buttons[0]->setPosition(x, positionY + layers.toCameraY(0));
    buttons[1]->setPosition(x, positionY + layers.toCameraY(46));
    buttons[2]->setPosition(x, positionY + layers.toCameraY(92));
}

void BottomMenu::setButton(int slot, const wchar_t* text, TexButton::Action action)
{
    if (!background_)
        createVisuals();
    used[size_t(slot)] = true;
    buttons[size_t(slot)]->setText(text);
    buttons[size_t(slot)]->setCallback(std::move(action));
}

void BottomMenu::showButton(int slot)
{
    if (background_ && used[size_t(slot)])
        buttons[size_t(slot)]->setVisible(true);
}

void BottomMenu::hideButton2()
{
    if (!background_)
        return;
    buttons[1]->hideHighlight();
    buttons[1]->setVisible(false);
}

void BottomMenu::reset()
{
    // These flags are cleared before the check below, so a bar with nothing built is hidden too.
    // takingInput_ is kept, because it follows the game's input and not the screen.
    shown = false;
    // A press whose release went to someone else must not arm the bar for a later release.
    armed = false;
    held = false;
    if (!background_)
        return;
    background_->setVisible(false);
    for (std::unique_ptr<TexButton>& button : buttons) {
        button->hideHighlight();
        button->setVisible(false);
    }
    used.fill(false);
    active.fill(true);
    applyGreyed();
}

void BottomMenu::setActive(int slot, bool on)
{
    if (slot < 0 || slot >= 3 || active[size_t(slot)] == on)
        return;
    active[size_t(slot)] = on;
    // Put out at once: updateHover would do it only at the next handled input, which may not come
    // soon.
    if (!on && buttons[size_t(slot)])
        buttons[size_t(slot)]->hideHighlight();
    applyGreyed();
}

void BottomMenu::applyGreyed()
{
    // Worked out afresh from the three conditions, so whoever changes one of them just calls this
    // afterwards.
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i])
            buttons[i]->setGreyed(!takingInput_ || held || !active[i]);
}

bool BottomMenu::containsPoint(float x, float y) const
{
    if (!background_)
        return false;
    return x >= background_->x() && x <= background_->x() + background_->width() && y >= background_->y() &&
           y <= background_->y() + background_->height();
}

int BottomMenu::buttonAt(float x, float y) const
{
    // used is tested first: it is set only once the buttons exist, so no null check is needed.
    // Where hit tests overlap, the upper button wins.
    for (int i = 0; i < 3; ++i)
        if (used[size_t(i)] && active[size_t(i)] && buttons[size_t(i)]->hitTest(x, y))
            return i;
    return -1;
}

void BottomMenu::updateHover(float x, float y)
{
    pulse.advance();
    const int hovered = buttonAt(x, y);
    for (int i = 0; i < 3; ++i) {
        TexButton& button = *buttons[size_t(i)];
        if (i != hovered) {
            button.hideHighlight();
            continue;
        }
        // Not yet lit means the pointer has just arrived, so the sound plays once per visit and
        // not each frame.
        if (!button.isHighlighted())
            services_.sounds.playEffect(SoundEffect::Hover);
        button.showHighlight(pulse.alpha());
    }
}

bool BottomMenu::handleInput()
{
    if (!shown || !background_ || held)
        return false;
    GInputManager& input = services_.input;
    updateHover(input.pointerPosition.x, input.pointerPosition.y);
    const float x = input.buttonPosition.x, y = input.buttonPosition.y;
    // Every press decides anew: one outside the area disarms a bar whose release went elsewhere.
    // A bar that shows no button has no area: what stands there (the map) takes the press.
    if (input.leftPressed())
        armed = std::any_of(used.begin(), used.end(), [](bool u) { return u; }) && containsPoint(x, y);
    // Tested after the press, so a press and release within one frame still click. The press
    // itself returns false; only the release is kept from others. Pressing on button 1 and
    // releasing on button 3 clicks button 3.
    if (input.leftReleased() && armed) {
        armed = false;
        if (const int hit = buttonAt(x, y); hit >= 0) {
            services_.sounds.playEffect(SoundEffect::Confirm);
            // The callback may reset the bar or change the screen: nothing of the button is read after.
            buttons[size_t(hit)]->click();
        }
        return true;
    }
    return false;
}

void BottomMenu::showTakingInput(bool takes)
{
    // Changes the look only: handleInput does not read this flag, so the caller must itself stop
    // passing input.
    takingInput_ = takes;
    applyGreyed();
}

void BottomMenu::holdButtons()
{
    held = true;
    armed = false;
    // handleInput returns early while held, so a highlight left on would stay lit.
    for (std::unique_ptr<TexButton>& button : buttons)
        if (button)
            button->hideHighlight();
    applyGreyed();
}

void BottomMenu::render()
{
    if (Kestra::Renderer* renderer = Kestra::getBase()->renderer; shown && renderer)
        renderer->scenes2D.push_back(layer.get());
}
