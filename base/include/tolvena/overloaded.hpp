#pragma once
// One callable made of several lambdas, for std::visit over a command or an
// event variant.

namespace tolvena {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace tolvena
