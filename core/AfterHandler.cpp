#include "core/AfterHandler.h"

#include <QTimer>

namespace velmora {

void afterHandler(QObject* receiver, std::function<void()> action) {
    if (!receiver || !action) return;
    // A zero timer with a context: Qt drops the call when the receiver is
    // destroyed before it comes due.
    QTimer::singleShot(0, receiver, std::move(action));
}

}  // namespace velmora
