#pragma once
// A private world for one shell test: XDG directories of its own, an empty
// in-memory keychain, and an update address that fails at once instead of
// reaching out to the internet.

#include <QTemporaryDir>
#include <QtGlobal>

#include "tolvena/pal/testing/test_platform.hpp"

namespace tolvena::shelltest {

class ShellEnv {
 public:
  ShellEnv() {
    qputenv("XDG_CONFIG_HOME", (dir_.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (dir_.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (dir_.path() + "/cache").toUtf8());
    qputenv("TOLVENA_UPDATE_URL", "https://127.0.0.1:9/latest.json");
    tolvena::testing::InMemoryKeychain::reset();
  }
  QString config_dir() const { return dir_.path() + "/config/tolvena"; }

 private:
  QTemporaryDir dir_;
};

}  // namespace tolvena::shelltest
