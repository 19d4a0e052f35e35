// The language table: index to the folder code of a language's texts.
#pragma once

namespace Kestra {

inline constexpr int kLanguageCount = 13;
inline constexpr int kLanguageEnglish = 2;

// The folder code of a language ("en" for 2); "ERROR" for an index outside the table.
const char* languageCode(int index);

}  // namespace Kestra
