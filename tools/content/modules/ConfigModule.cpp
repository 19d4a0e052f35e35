// Checks and writes "config/config.xml".
#include "tools/content/modules/ConfigModule.h"

#include "engine/files/XmlReader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <regex>

namespace Content {

namespace {

// Why a value element's text would be misread, or "" when it reads as written.
std::string valueProblem(const char* type, const char* text)
{
    // Nine digits at most keep the value within a 32-bit int: 999999999 is below 2147483647. The
    // whole text must match, so "+5", " 5" and "0x10" are refused.
    static const std::regex integer("-?[0-9]{1,9}");
    // A fraction needs digits on both sides of the point: "-2" and "1.5" pass, ".5", "1." and
    // "1e3" do not.
    static const std::regex decimal("-?[0-9]+(\\.[0-9]+)?");
    if (std::strcmp(type, "int") == 0 && !std::regex_match(text, integer))
        return "is not a plain decimal integer";
    if (std::strcmp(type, "bool") == 0 && std::strcmp(text, "true") != 0 && std::strcmp(text, "false") != 0)
        return "is neither \"true\" nor \"false\"";
    if ((std::strcmp(type, "float") == 0 || std::strcmp(type, "cfloat") == 0) &&
        !std::regex_match(text, decimal))
        return "is not a plain decimal number";
    // Value types other than the four above have no rule here and pass with any text.
    return "";
}

}  // namespace

std::string writeConfigXml(const Kestra::GameInfo& game, int width, int height, bool fullscreen)
{
    // Each value element has "name" first and "value" second, the order compile() demands. The
    // sizes are written as given; compile() refuses 0 or less.
    return "<?xml version=\"1.0\"?>\n<config>\n  <game name=\"" + xmlEscaped(game.name) +
           "\" company=\"" + xmlEscaped(game.company) + "\" www=\"" + xmlEscaped(game.www) +
           "\"/>\n  <platform name=\"PC\">\n    <int name=\"width\" value=\"" + std::to_string(width) +
           "\"/>\n    <int name=\"height\" value=\"" + std::to_string(height) +
           "\"/>\n    <bool name=\"fullscreen\" value=\"" + (fullscreen ? "true" : "false") +
           "\"/>\n  </platform>\n</config>\n";
}

bool ConfigModule::compile(const ContentFile& source, std::vector<ContentFile>& out,
                           Report& report) const
{
    const std::string& path = source.path;
    std::string error;
    if (!Kestra::xmlElementsNest(source.bytes.data(), source.bytes.size(), error)) {
        report.error(path, error);
        return false;
    }
    bool ok = true;
    auto reader = Kestra::XmlReader::create(source.bytes.data(), source.bytes.size());
    // Checks the raw elements before Config parses them, reporting every bad element rather than
    // just the first.
    while (reader && reader->read()) {
        if (reader->nodeType() != Kestra::XmlReader::Element || !Kestra::Config::isValueType(reader->nodeName()))
            continue;
        const char* type = reader->nodeName();
        const char* first = reader->attributeName(0);
        // The value is read by position below, as attribute 1, so both the count and the order
        // matter. A failing element is skipped because attribute 1 may not exist.
        if (reader->attributeCount() != 2 || !first || std::strcmp(first, "name") != 0) {
            report.error(path, std::string("<") + type +
                                   "> needs exactly two attributes, \"name\" first and the value second");
            ok = false;
            continue;
        }
        std::string problem = valueProblem(type, reader->attribute(1));
        if (!problem.empty()) {
            report.error(path, std::string("value of \"") + reader->attribute(0) + "\" " + problem);
            ok = false;
        }
    }
    Kestra::Config config;
    config.parse(source.bytes.data(), source.bytes.size());
    // Looked up through Config itself, so the test covers what a parse yields, not just what is
    // written. Both results are tested for presence before being dereferenced.
    auto width = config.getInt(Kestra::PlatformPC, "width");
    auto height = config.getInt(Kestra::PlatformPC, "height");
    if (!width || !height || *width <= 0 || *height <= 0 ||
        !config.getBool(Kestra::PlatformPC, "fullscreen")) {
        report.error(path, "platform \"PC\" needs int \"width\" and \"height\" above 0 and bool \"fullscreen\"");
        ok = false;
    }
    // The source goes on unchanged, and only when no check has failed.
    if (ok)
        out.push_back(source);
    return ok;
}

}  // namespace Content
