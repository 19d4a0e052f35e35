// The input lock's flag.
#include "game/framework/InputLock.h"

bool inputLocked = false;
