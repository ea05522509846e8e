#pragma once
// The running stand-in: one HTTP(S) server per origin (web, API, assets,
// media, updates, admin, waves) on loopback, sharing one catalogue and one set of
// knobs. `start` returns once every origin is listening.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tolvena/error.hpp"
#include "tolvena/standin/options.hpp"
#include "tolvena/standin/wire.hpp"

namespace tolvena::standin {

class State;

class Service {
 public:
  static Result<std::unique_ptr<Service>> start(Options options);
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // Stops every origin and waits for their threads; a body held back by a
  // fault is cut off. Safe to call more than once.
  void stop();

  const Origins& origins() const;
  const std::filesystem::path& ca_bundle() const;
  // "TOLVENA_API_BASE=https://127.0.0.1:47801" and the others, in print order.
  std::vector<std::string> environment() const;

 private:
  struct Servers;
  Service(std::shared_ptr<State> state, std::unique_ptr<Servers> servers);
  std::shared_ptr<State> state_;
  std::unique_ptr<Servers> servers_;
};

}  // namespace tolvena::standin
