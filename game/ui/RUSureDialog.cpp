// The modal card dialog.
#include "game/ui/RUSureDialog.h"

#include "engine/base/Base.h"
#include "engine/render/Renderer.h"

RUSureDialog::RUSureDialog() : layer(new Kestra::Graphics2D::Scene2D()) {}

void RUSureDialog::showCard(std::unique_ptr<RUSureDialogCard> card, int32_t mode, void* okUserData,
                            RUSureDialogRequest::Callback okCallback, void* cancelUserData,
                            RUSureDialogRequest::Callback cancelCallback, bool opaqueBackdrop)
{
    if (!card)
        return;
    queue.push_back(RUSureDialogRequest{std::move(card), mode, okUserData, okCallback, cancelUserData,
                                        cancelCallback, opaqueBackdrop});
}

void RUSureDialog::render()
{
    if (Kestra::Renderer* renderer = Kestra::getBase()->renderer; shown && renderer)
        renderer->scenes2D.push_back(layer.get());
}
