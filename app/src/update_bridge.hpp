#pragma once
// The update offer: whether a newer release is offered, its version and
// download address. Checks once when made.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>

#include "bridge.hpp"
#include "tolvena/core/viewmodel/update.hpp"

namespace tolvena::app {

class UpdateBridge : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(bool available READ available NOTIFY offerChanged)
  Q_PROPERTY(QString version READ version NOTIFY offerChanged)
  Q_PROPERTY(QString downloadUrl READ downloadUrl NOTIFY offerChanged)

 public:
  UpdateBridge(std::shared_ptr<UpdateViewModel> vm, QObject* parent);

  bool available() const { return state_.available.has_value(); }
  QString version() const;
  QString downloadUrl() const;

  // Drops the offer for good; returns at once.
  Q_INVOKABLE void dismiss();

 signals:
  void offerChanged();

 private:
  void store(const UpdateState& s);

  UpdateState state_;
  Bridge<UpdateViewModel> bridge_;
};

}  // namespace tolvena::app
