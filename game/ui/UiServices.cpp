// The toolkit's context.
#include "game/ui/UiServices.h"

#include "game/ui/BottomMenu.h"
#include "game/ui/BusyStateNotifier.h"
#include "game/ui/ContextMenuManager.h"
#include "game/ui/RUSureDialog.h"

// Collects the shared singletons into one bundle of references; each instance() is dereferenced
// here, so all four toolkit objects must already exist.
UiServices UiServices::fromSingletons()
{
    return UiServices{
        GameServices::fromSingletons(),
        *RUSureDialog::instance(),
        *ContextMenuManager::instance(),
        *BottomMenu::instance(),
        *BusyStateNotifier::instance(),
    };
}
