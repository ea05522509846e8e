#pragma once
// Points XDG_CONFIG_HOME at a fresh temporary directory for one test, so the
// config directory is `root() / "tolvena"`; removes it and restores the
// variable afterwards.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "tolvena/core/persistence/store.hpp"

namespace tolvena::testing {

class ConfigHome {
 public:
  ConfigHome() {
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_ = old;
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tolvena-config-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
  }
  ~ConfigHome() {
    if (saved_) {
      setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    std::error_code ec;
    std::filesystem::permissions(dir(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(root_, ec);
  }
  ConfigHome(const ConfigHome&) = delete;
  ConfigHome& operator=(const ConfigHome&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path dir() const { return root_ / "tolvena"; }
  // The files of `dir()`, as the core keeps them.
  persistence::Store store() const { return persistence::Store(dir()); }
  std::filesystem::path file(const std::string& name) const { return dir() / name; }

  void write(const std::string& name, const std::string& text) const {
    std::filesystem::create_directories(dir());
    std::ofstream(file(name), std::ios::binary | std::ios::trunc) << text;
  }
  // The file's whole text; nothing when it does not exist.
  std::optional<std::string> read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path root_;
  std::optional<std::string> saved_;
};

}  // namespace tolvena::testing
