// The settings-folder rule shared by the game and the launcher.
#include "engine/platform/SettingsFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace {

// Puts one environment variable back as it was on construction, even when a failed ASSERT leaves
// the test early, so later tests in the process see the original value.
class EnvGuard {
public:
    explicit EnvGuard(const char* name) : name_(name)
    {
        // Copied into a string because a later setenv may invalidate the pointer getenv returned.
        if (const char* v = std::getenv(name))
            old_ = v;
    }
    ~EnvGuard()
    {
        // An empty optional means the variable was unset, which is kept distinct from set but
        // empty.
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    void set(const char* value)
    {
        if (value)
            setenv(name_, value, 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; string literals do.
    const char* name_;
    std::optional<std::string> old_;
};

struct FolderCase {
    const char* xdg;
    const char* home;
    const char* expected;
};

TEST(SettingsFolder, FollowsXdgDataHomeThenHome)
{
    // An empty or relative XDG_DATA_HOME counts as unset, and a trailing slash on either variable
    // leaves no trace: HOME "/" gives "/.local/share", not "//.local/share".
    const FolderCase cases[] = {
        {"/tmp/data", "/home/ann", "/tmp/data"},
        {"/tmp/data/", "/home/ann", "/tmp/data"},
        {nullptr, "/home/ann", "/home/ann/.local/share"},
        {"", "/home/ann", "/home/ann/.local/share"},
        {"relative/path", "/home/ann/", "/home/ann/.local/share"},
        {nullptr, "/", "/.local/share"},
    };
    EnvGuard xdg("XDG_DATA_HOME");
    EnvGuard home("HOME");
    for (const auto& c : cases) {
        // Both variables are set for each row, null removing one, so no row inherits from the row
        // before.
        xdg.set(c.xdg);
        home.set(c.home);
        EXPECT_EQ(Kestra::Platform::documentsFolder(), c.expected)
            << "XDG_DATA_HOME=" << (c.xdg ? c.xdg : "(unset)") << " HOME=" << c.home;
    }
}

TEST(SettingsFolder, CreatesMissingLevelsPrivately)
{
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at once out of each other's folders.
    const fs::path base = fs::temp_directory_path() / ("settings-folder-" + std::to_string(getpid()));
    fs::remove_all(base);
    const std::string target = (base / "My Games" / "MERIDAN Velmo Dunmarrow Demo").string() + "/";
    ASSERT_TRUE(Kestra::Platform::createFolders(target));
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    // The mask drops the file type bits from st_mode, leaving the permissions of the deepest
    // folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(Kestra::Platform::createFolders(target));  // already there
    // A plain file in the way is not a folder.
    const std::string file = (base / "plain").string();
    { FILE* f = fopen(file.c_str(), "w"); ASSERT_TRUE(f); fclose(f); }
    EXPECT_FALSE(Kestra::Platform::createFolders(file + "/below"));
    EXPECT_FALSE(Kestra::Platform::createFolders(""));
    fs::remove_all(base);
}

}  // namespace
