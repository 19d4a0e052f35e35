// The list of formats the content compiler knows.
#include "tools/content/ContentModule.h"

namespace Content {

std::vector<std::unique_ptr<ContentModule>> allModules()
{
    std::vector<std::unique_ptr<ContentModule>> modules;
    return modules;
}

}  // namespace Content
