// The engine configuration "config/config.xml": its writer and the check the compiler runs on it.
#pragma once
#include "engine/config/Config.h"
#include "tools/content/ContentModule.h"

namespace Content {

// A configuration document as the engine reads it: the game element, then platform "PC" with
// the window's width, height and mode (key first, value second in every value element).
std::string writeConfigXml(const Kestra::GameInfo& game, int width, int height, bool fullscreen);

class ConfigModule : public ContentModule {
public:
    std::string_view name() const override { return "config"; }
    bool handles(std::string_view path) const override { return path == "config/config.xml"; }
    // Refuses a document the engine would misread (value elements whose first attribute is not
    // "name", values that are not plain numbers, "true" or "false") or that lacks the window
    // settings; passes it on unchanged otherwise.
    bool compile(const ContentFile& source, std::vector<ContentFile>& out,
                 Report& report) const override;
};

}  // namespace Content
