// The modal card dialog.
#include "game/ui/RUSureDialog.h"

#include "engine/base/Base.h"
#include "engine/render/Renderer.h"

RUSureDialog::RUSureDialog() : layer(new Kestra::Graphics2D::Scene2D()) {}

void RUSureDialog::render()
{
    if (Kestra::Renderer* renderer = Kestra::getBase()->renderer; shown && renderer)
        renderer->scenes2D.push_back(layer.get());
}
