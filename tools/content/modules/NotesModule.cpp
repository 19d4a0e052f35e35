// Developers' notes in the data tree.
#include "tools/content/modules/NotesModule.h"

#include "engine/text/WideString.h"

namespace Content {

bool NotesModule::handles(std::string_view path) const
{
    // Something must stand before the suffix, so a file named just ".md" is not taken.
    return path.size() > 3 && path.substr(path.size() - 3) == ".md";
}

bool NotesModule::compile(const ContentFile& source, std::vector<ContentFile>& out, Report& report) const
{
    (void)out;
    const std::string text(source.bytes.begin(), source.bytes.end());
    // The NUL search comes first because the conversion gets a C string and would see nothing
    // after one.
    if (text.find('\0') != std::string::npos || Kestra::utf8ToWide(nullptr, text.c_str(), 0) < 0) {
        report.error(source.path, "a note must be UTF-8 text");
        return false;
    }
    return true;
}

}  // namespace Content
