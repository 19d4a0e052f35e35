// One source format of the content compiler: which source files it takes and what it makes of them.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Content {

// A file by its game path ("lang/en/menu.clng"), with its bytes.
struct ContentFile {
    std::string path;
    std::vector<uint8_t> bytes;
};

// Text as it may stand in an XML attribute value or element: & < > " written as entities.
std::string xmlEscaped(std::string_view text);

// Whether a name ends in the suffix with something before it ("a.png" does, ".png" does not).
inline bool hasSuffix(std::string_view name, std::string_view suffix)
{
    return name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
}

// Collects the compiler's error messages (also echoed on stderr).
class Report {
public:
    explicit Report(bool echo = true) : echo_(echo) {}
    void error(std::string_view path, std::string_view message);
    // Another report's messages after this one's.
    void append(const Report& other);
    bool ok() const { return errors_.empty(); }
    const std::vector<std::string>& errors() const { return errors_; }

private:
    void add(std::string line);

    bool echo_;
    std::vector<std::string> errors_;
};

class ContentModule {
public:
    virtual ~ContentModule() = default;
    virtual std::string_view name() const = 0;
    // True when this module compiles the source file at `path` (a game path).
    virtual bool handles(std::string_view path) const = 0;
    // Turns one source file into the files the game reads. Problems go to `report`; false on any.
    virtual bool compile(const ContentFile& source, std::vector<ContentFile>& out,
                         Report& report) const = 0;
    // The same for a format made from several source files: sources holds every source file of
    // the build. By default the file alone.
    virtual bool compileWithSources(const ContentFile& source, const std::vector<ContentFile>& sources,
                                    std::vector<ContentFile>& out, Report& report) const
    {
        (void)sources;
        return compile(source, out, report);
    }
    // The other source files this one is made from (an atlas's frame pictures): they are part of
    // it and are neither compiled nor packed on their own. By default none.
    virtual std::vector<std::string> uses(const ContentFile& source, const std::vector<ContentFile>& sources) const
    {
        (void)source;
        (void)sources;
        return {};
    }
    // Other source files this one is made from that are still compiled on their own (the world's
    // terrain and the campaign maps under the background tiles): a change in any of them makes
    // this source compile again. By default none.
    virtual std::vector<std::string> reads(const ContentFile& source, const std::vector<ContentFile>& sources) const
    {
        (void)source;
        (void)sources;
        return {};
    }
};

// Every format the compiler knows; files that none handles go into the archives unchanged.
// Adding a format is adding a module and one line in ContentModules.cpp.
std::vector<std::unique_ptr<ContentModule>> allModules();

}  // namespace Content
