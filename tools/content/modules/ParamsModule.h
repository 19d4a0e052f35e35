// The tuning file "params.cfg": the check the compiler runs before it goes into the archive Root.
#pragma once
#include "tools/content/ContentModule.h"

namespace Content {

class ParamsModule : public ContentModule {
public:
    std::string_view name() const override { return "params"; }
    bool handles(std::string_view path) const override { return path == "params.cfg"; }
    // Refuses what the game would misread or skip: damaged markup; anything but "AIParam" and
    // "GameParam" inside the root element, or other than their groups inside them; a group
    // element that lacks one of its keys (the game would warn and keep its default) or carries an
    // attribute that is not
    // one (a misspelt key); a value that is not a plain decimal number or does not fit its key
    // (bytes 0-255, 32-bit integers, "." numbers for the CS_CFLOAT_ keys). Passes the file on
    // unchanged.
    bool compile(const ContentFile& source, std::vector<ContentFile>& out,
                 Report& report) const override;
};

}  // namespace Content
