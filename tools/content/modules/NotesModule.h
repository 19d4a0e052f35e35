// Developers' notes in the data tree ("*.md"): read, never packed.
#pragma once
#include "tools/content/ContentModule.h"

namespace Content {

class NotesModule : public ContentModule {
public:
    std::string_view name() const override { return "notes"; }
    bool handles(std::string_view path) const override;
    // Refuses a note that is not UTF-8 text; makes no game file of it.
    bool compile(const ContentFile& source, std::vector<ContentFile>& out, Report& report) const override;
};

}  // namespace Content
