// The asset base's type descriptor.
#include "engine/core/IAssetData.h"

namespace Kestra {

KESTRA_DEFINE_TYPE(IAssetData, IObject)

}  // namespace Kestra
