// The engine's modal message box, updated by the renderer every frame.
#pragma once
#include "engine/core/Singleton.h"

namespace Kestra {

class GUIMessageBox {
public:
    void initialise() {}
    // Draws and runs the box while one is shown; no box can be shown yet.
    void update() {}
};
using GUIMessageBoxSingleton = Singleton<GUIMessageBox, Creators::CreateInitialize>;

}  // namespace Kestra
