// The root of the sound classes.
#include "engine/sound/Sound.h"

namespace Kestra {

KESTRA_DEFINE_TYPE(Sound, IObject)

}  // namespace Kestra
