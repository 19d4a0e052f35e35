// The first screen of the game.
#include "game/screens/LogoScreen.h"

#include "engine/base/Base.h"
#include "engine/graphics2d/TextLayout.h"
#include "engine/render/Appearance.h"
#include "engine/render/Renderer.h"
#include "game/framework/LayersManager.h"

void LogoScreen::create()
{
    scene = new Kestra::Graphics2D::Scene2D();
}

void LogoScreen::destroy()
{
    scene = nullptr;
}

void LogoScreen::enter()
{
    LayersManager* layers = LayersManager::instance();
    background = new Kestra::Graphics2D::Rectangle2D();
    background->left = layers->leftEdge();
    background->top = layers->topEdge();
    background->width = layers->viewWidth();
    background->height = layers->viewHeight();
    background->appearance = new Kestra::Appearance();
    background->appearance->material = new Kestra::Material();
    background->appearance->material->colour = kBackground;
    background->appearance->material->depthTest = false;
    scene->addChild(background.get());

    title = new Kestra::Graphics2D::String2D();
    title->setFont(layers->mainFont().get());
    title->setPosition(layers->leftEdge(), layers->topEdge());
    title->setBoxSize(layers->viewWidth(), layers->viewHeight());
    title->setFlags(Kestra::Graphics2D::TextCentre | Kestra::Graphics2D::TextCentreVertically);
    title->setColour(kTextColour.r, kTextColour.g, kTextColour.b, kTextColour.a);
    title->setText(kTitle);
    scene->addChild(title.get());
}

void LogoScreen::leave()
{
    scene->clearChildren();
    background = nullptr;
    title = nullptr;
}

void LogoScreen::render()
{
    Kestra::Renderer* renderer = Kestra::getBase()->renderer;
    renderer->clear();
    renderer->scenes2D.push_back(scene.get());
}
