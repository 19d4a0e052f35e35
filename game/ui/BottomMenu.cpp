// The bottom button bar.
#include "game/ui/BottomMenu.h"

#include "engine/base/Base.h"
#include "engine/render/Renderer.h"

BottomMenu::BottomMenu() : layer(new Kestra::Graphics2D::Scene2D()) {}

void BottomMenu::render()
{
    if (Kestra::Renderer* renderer = Kestra::getBase()->renderer; shown && renderer)
        renderer->scenes2D.push_back(layer.get());
}
