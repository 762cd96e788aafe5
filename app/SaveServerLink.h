#pragma once
#include <QString>
#include <functional>

namespace velmora {

class RuskelCat;

// The console's hold on the save server (RuskelCat): created in the console's
// Load, released at shut-down or on a fatal failure.
class SaveServerLink {
public:
    virtual ~SaveServerLink() = default;
    // Starts the server and hands it the catalogue file; raises a failure when
    // the server cannot be started (the caller logs it and runs on without it).
    virtual void Create(const QString& catalogFile) = 0;
    // Lets the server write what is pending and end. Safe to call more than once.
    virtual void Release() = 0;
    // The console's shut-down has begun: a server that ends on its own from
    // here on (a signal reached both programs) is released, not lost.
    virtual void ShuttingDown() {}
    // Where the user is told of a change the server cannot store (a message
    // box); set before Create.
    virtual void setChangeNotSavedNotice(std::function<void(const QString& text)> /*show*/) {}
    // The client object the console saves through; null when there is none or
    // once it was released.
    virtual RuskelCat* ruskelCat() const { return nullptr; }
};

}  // namespace velmora
