#pragma once
// One Tolvena per user session. The first process owns the application id on
// the session bus and serves `org.freedesktop.Application`; a second process
// asks the first to activate (show its window), or to open the links it was
// given, and then exits.

#include <QObject>
#include <QVariantMap>
#include <filesystem>
#include <optional>

namespace tolvena::app {

class SingleInstance : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

 public:
  enum class Outcome {
    primary,      // this process is the instance
    handed_over,  // another instance took the request; exit now
    no_bus,       // no session bus: nothing to coordinate with
  };

  // `config_dir` and `home` as the environment gave them (Environment).
  SingleInstance(std::optional<std::filesystem::path> config_dir,
                 std::optional<std::filesystem::path> home, QObject* parent = nullptr);
  // Blocking D-Bus calls, made once before any window exists. `links` go to
  // the running instance when there is one.
  Outcome claim(const QStringList& links = {});

  // The bus name: the application id, or for a configuration directory other
  // than the usual one (a demo, a test) the id with a suffix of its own, so
  // that such a run neither hands over to nor takes over from the user's.
  static QString service_name(const std::optional<std::filesystem::path>& config_dir,
                              const std::optional<std::filesystem::path>& home);

 public slots:
  Q_SCRIPTABLE void Activate(const QVariantMap& platform_data);
  Q_SCRIPTABLE void Open(const QStringList& uris, const QVariantMap& platform_data);
  Q_SCRIPTABLE void ActivateAction(const QString& name, const QVariantList& parameter,
                                   const QVariantMap& platform_data);

 signals:
  void activated();
  // Another launch handed over links to open, in the order given.
  void linksOpened(const QStringList& links);

 private:
  std::optional<std::filesystem::path> config_dir_;
  std::optional<std::filesystem::path> home_;
};

}  // namespace tolvena::app
