#pragma once
#include <functional>

class QObject;

namespace velmora {

// Runs `action` once the handler now running has returned to the event loop,
// and only if `receiver` still lives then; a null receiver drops it. A modal box
// or prompt opened from a window's handler goes this way: the box runs its own
// event loop, in which the window (a menu that closes when it loses the focus)
// may close and be deleted under the handler that opened it. What the action
// touches after its box has returned, it guards again (the box's loop may have
// taken that away too).
void afterHandler(QObject* receiver, std::function<void()> action);

}  // namespace velmora
