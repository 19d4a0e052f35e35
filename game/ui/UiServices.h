// The context of the framework's services and the toolkit's shared ones: the card dialog, the context
// menus, the bottom bar and the busy banner.
#pragma once
#include "game/framework/GameServices.h"

class BottomMenu;
class BusyStateNotifier;
class ContextMenuManager;
class RUSureDialog;

struct UiServices : GameServices {
    RUSureDialog& dialog;
    ContextMenuManager& menus;
    BottomMenu& bottomMenu;
    BusyStateNotifier& busy;

    static UiServices fromSingletons();
};
