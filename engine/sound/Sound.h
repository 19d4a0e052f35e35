// A sound opened from a file: the base of the WAV and Ogg Vorbis sound files.
#pragma once
#include "engine/core/IObject.h"

namespace Kestra {

class Sound : public IObject {
    KESTRA_DECLARE_TYPE()
};

}  // namespace Kestra
