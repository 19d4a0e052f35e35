// Start-up under Xvfb: the window takes its size from "config/config.xml" as built from the sources.
#include "engine/base/Base.h"
#include "engine/files/CompressedFilesystemManager.h"
#include "engine/platform/Display.h"
#include "engine/platform/MessageBox.h"
#include "engine/startup/BaseCreator.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"
#include "tools/content/ContentCompiler.h"
#include "tools/content/modules/ConfigModule.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The engine's creator with its archives in a given run folder instead of beside the test program.
class RunFolderCreator : public Kestra::Detail::BaseCreator {
public:
    RunFolderCreator(Kestra::Base* base, std::string folder) : BaseCreator(base), folder(std::move(folder)) {}
    Kestra::FilesystemManager* createFilesystem() override
    {
        auto* files = static_cast<Kestra::CompressedFilesystemManager*>(BaseCreator::createFilesystem());
        files->setArchiveFolder(folder);
        return files;
    }
    std::string folder;
};

// The window size the engine opens with its archives in a run folder built from a source tree
// holding `configXml` (or no configuration at all when it is empty).
std::pair<int, int> windowSizeFor(const std::string& configXml)
{
    TestSupport::TempFolder folder;
    if (!configXml.empty())
        TestSupport::writeText(folder.path() / "src/config/config.xml", configXml);
    TestSupport::writeText(folder.path() / "src/readme.txt", "so the source tree is never empty\n");
    Content::Report report;
    EXPECT_TRUE(Content::buildRunFolder(folder.path() / "src", folder.path() / "run", report));

    std::vector<std::string> boxes;
    Kestra::Platform::setMessageBoxSink([&](const std::string&, const std::string& text) { boxes.push_back(text); });
    Kestra::Base* base = Kestra::getBase();
    base->initialised = RunFolderCreator(base, (folder.path() / "run").string()).create();
    std::pair<int, int> size{0, 0};
    if (base->initialised)
        SDL_GetWindowSize(Kestra::Platform::display().window(), &size.first, &size.second);
    base->deleter->destroy();
    Kestra::Platform::setMessageBoxSink({});
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    return size;
}

}  // namespace

TEST(ConfiguredWindow, SourceConfigurationDecidesTheWindowSize)
{
    Kestra::GameInfo game{"MERIDAN", "Us", "http://example.invalid"};
    EXPECT_EQ(windowSizeFor(Content::writeConfigXml(game, 640, 480, false)), std::make_pair(640, 480));
    EXPECT_EQ(windowSizeFor(Content::writeConfigXml(game, 800, 600, false)), std::make_pair(800, 600));
}

TEST(ConfiguredWindow, MissingConfigurationFallsBackToTheDefaultWindowAndSaysSo)
{
    TestSupport::LogCapture log;
    std::pair<int, int> size = windowSizeFor("");
    const std::string err = log.error;
    EXPECT_EQ(size, std::make_pair(1024, 768));
    EXPECT_NE(err.find("config/config.xml is missing from the config archive or damaged"), std::string::npos) << err;
}
