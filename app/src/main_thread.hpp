#pragma once
// Hands work to the thread that owns a QObject (for the shell, the main
// thread). Posted work runs in the order it was posted, and never after the
// object is gone: Qt drops the events of a destroyed receiver.

#include <QObject>
#include <functional>

namespace tolvena::app {

// Queues `fn` to run on `context`'s thread, even when called on that thread.
// Safe from any thread while `context` lives.
void post(QObject* context, std::function<void()> fn);

}  // namespace tolvena::app
