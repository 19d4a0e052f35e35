// Error message boxes over SDL, with a replaceable sink.
#include "engine/platform/MessageBox.h"

#include "engine/platform/LogSink.h"
#include "engine/platform/OwnedMessageBox.h"

#include <SDL.h>

namespace Kestra::Platform {

namespace {
// Writes each error to the log, then hands it to the installed sink or, when that is empty, to an
// SDL box.
MessageBoxSink& sink()
{
    static MessageBoxSink s;
    return s;
}
}  // namespace

void showErrorBox(const std::string& caption, const std::string& text)
{
    // Comes first because the box blocks: the text is already logged while it waits.
    logf(LogStream::Error, "%s: %s\n", caption.c_str(), text.c_str());
    if (sink()) {
        sink()(caption, text);
        return;
    }
    showOwnedSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str());
}

void setMessageBoxSink(MessageBoxSink s)
{
    sink() = std::move(s);
}

}  // namespace Kestra::Platform
