// The ".clng" text files: the checks the compiler runs before they go into the "lang" archive.
#pragma once
#include "tools/content/ContentModule.h"

namespace Content {

class ClngModule : public ContentModule {
public:
    std::string_view name() const override { return "clng"; }
    bool handles(std::string_view path) const override;
    // Refuses what the engine's text store would misread: text that is not UTF-8 or holds a
    // byte-order mark or characters above U+FFFF; elements that do not nest; group numbers and
    // counts that are not plain numbers (counts up to 65535); text ids not below their group's
    // count or given twice; comments or CDATA inside a text; and "%s" or "%c" where a text is used
    // as a format (wide arguments take "%ls", "%lc"). Also reads the file back through the text
    // store, then refuses a message or objective (groups 11 and 16) whose conversions differ from
    // the arguments the game passes with it, and a tutorial topic (groups 20 to 44) without pages
    // or with an empty page. Passes the file on unchanged.
    bool compile(const ContentFile& source, std::vector<ContentFile>& out,
                 Report& report) const override;
};

// Across the ".clng" files of a build: each "lang/<code>/" file must be one of the twelve sections
// the game loads, and each group must come from one section only; the English texts must hold
// every text the game asks for, none longer than its place shows.
bool checkLanguageTexts(const std::vector<ContentFile>& files, Report& report);

// The first printf conversion in `text` that takes a narrow string or character ("%s", "%-5c"),
// or "" when there is none.
std::string narrowConversion(const std::string& text);

}  // namespace Content
