// Helpers for the launcher's tests: temporary working folders, files, and fatal errors caught as exceptions.
#pragma once
#include "tests/support/OwnXServer.h"
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace LauncherTest {

// A fatal error or failed check, thrown in place of ending the process.
struct Fatal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Makes fatal errors throw Fatal (with the box text) and keeps every box away from the screen.
// Boxes that are not fatal are recorded in Boxes().
void CatchFatalErrors();
std::vector<std::string>& Boxes();
// For death tests: every box goes to stderr as "BOX<caption>[text]", and fatal errors end the
// process with status 3 as they do in the launcher.
void BoxesToStderr();

// A fresh folder that is the working folder while the object lives. A named one has the same
// path in a death test's re-executed child as in the test itself.
class WorkFolder {
public:
    explicit WorkFolder(const std::string& name = "");
    ~WorkFolder();
    const std::filesystem::path& Path() const { return mPath; }

private:
    std::filesystem::path mPath;
    std::filesystem::path mOld;
};

// An X server of the test's own (Xvfb, 1024 x 768, local socket only) while the object lives, so
// that windows of tests running at the same time never cover each other. DISPLAY names it.
using PrivateDisplay = TestSupport::PrivateXServer;

void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);

// A string table made from UTF-8 text by the data tool's writer.
std::string Utf16Table(const std::string& utf8);

// Writes pixels (RGBA rows) as a PNG file, for looking at a screenshot by hand.
bool SavePng(const std::filesystem::path& path, int width, int height, const std::vector<unsigned char>& rgba);

}  // namespace LauncherTest
