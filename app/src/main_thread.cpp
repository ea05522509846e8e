#include "main_thread.hpp"

#include <QMetaObject>

namespace tolvena::app {

void post(QObject* context, std::function<void()> fn) {
  QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

}  // namespace tolvena::app
