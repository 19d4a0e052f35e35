// The compound object's type descriptor.
#include "engine/graphics2d/ICompoundObject.h"

namespace Kestra {

KESTRA_DEFINE_TYPE(ICompoundObject, IObject)

}  // namespace Kestra
