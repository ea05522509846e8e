#include "tolvena/error.hpp"

namespace tolvena {

std::string Error::chain() const {
  std::string out = message_;
  for (const Error* e = cause(); e != nullptr; e = e->cause()) {
    out += ": ";
    out += e->message_;
  }
  return out;
}

}  // namespace tolvena
