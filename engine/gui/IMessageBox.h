// The interface of message boxes drawn by the engine itself.
#pragma once

namespace Kestra {

class IMessageBox {
public:
    virtual ~IMessageBox() = default;
    // 0 when the box is shown, 3 when it is refused. The third argument is not used.
    virtual int show(const char* caption, const char* text, int unused, int buttonCount) = 0;
    // Once per frame; true while no box is shown.
    virtual bool update() = 0;
};

}  // namespace Kestra
