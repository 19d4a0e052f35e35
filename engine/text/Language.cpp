// The language table.
#include "engine/text/Language.h"

namespace Kestra {

// Turns a language index into its folder code; slot 0, "ERROR", also answers for indices outside 0
// to 12.
const char* languageCode(int index)
{
    static const char* const codes[kLanguageCount] = {
        "ERROR", "jp", "en", "fr", "es", "de", "it", "nl", "por", "rus", "kor", "chn_trad", "chn_simp",
    };
    if (index < 0 || index >= kLanguageCount)
        return codes[0];
    return codes[index];
}

}  // namespace Kestra
