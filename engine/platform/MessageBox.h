// Error message boxes: shown through SDL and echoed on stderr; test programs replace the sink.
#pragma once
#include <functional>
#include <string>

namespace Kestra::Platform {

using MessageBoxSink = std::function<void(const std::string& caption, const std::string& text)>;

// Shows an error box (caption, text) and writes the same text to stderr. Blocks until dismissed;
// the box goes with the program (see OwnedMessageBox.h).
void showErrorBox(const std::string& caption, const std::string& text);

// Replaces what showErrorBox does after writing to stderr; an empty sink restores the SDL box.
// Test programs install one so that no real, blocking box can appear.
void setMessageBoxSink(MessageBoxSink sink);

}  // namespace Kestra::Platform
