// What the modal card dialog shows: a card is a piece of content it owns while it is queued.
#pragma once

// The drawing and input slots (attach, detach, pointer, keys, layout, size) come with the toolkit's
// cards; until then a card holds its content and the dialog keeps it in its queue.
class RUSureDialogCard {
public:
    virtual ~RUSureDialogCard() = default;
};
