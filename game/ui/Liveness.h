// Whether an object is still there after a callback it ran: callbacks of the toolkit may pop the
// screen, deleting the widget, the list or the group that is running them.
#pragma once
#include <memory>

// A member of the object: take a watch before running a callback, and after it touch nothing of
// the object unless the watch says it is still alive. A copy of the object watches its own life.
class Liveness {
public:
    using Watch = std::shared_ptr<const bool>;

    Liveness() = default;
    Liveness(const Liveness&) {}
    Liveness& operator=(const Liveness&) { return *this; }
    ~Liveness() { *flag = false; }

    Watch watch() const { return flag; }

private:
    std::shared_ptr<bool> flag = std::make_shared<bool>(true);
};
