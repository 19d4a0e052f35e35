// Sources for the content compiler's tests: shipped data files, files made from text, ".clng" texts.
#pragma once
#include "tools/content/ContentModule.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ContentSources {

// A file of the shipped data folder, whole (empty when missing).
inline std::string shipped(const std::string& name)
{
    std::ifstream in(std::string(MERIDAN_DATA_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Content::ContentFile fileOf(const std::string& path, const std::string& text)
{
    return Content::ContentFile{path, std::vector<uint8_t>(text.begin(), text.end())};
}

// A ".clng" text of the given entries.
inline std::string clng(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<texts>\n" + body + "\n</texts>\n";
}

}  // namespace ContentSources
