// The folder of the running program, wherever it was started from.
#pragma once
#include <string>

namespace Kestra::Platform {

// The folder that holds this program's executable file, links resolved ("/proc/self/exe"), with
// no trailing "/" (except for "/" itself); empty when the system cannot say.
std::string executableFolder();

}  // namespace Kestra::Platform
