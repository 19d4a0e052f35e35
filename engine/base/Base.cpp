// The engine record.
#include "engine/base/Base.h"

namespace Kestra {

Base* getBase()
{
    static Base record;
    return &record;
}

}  // namespace Kestra
