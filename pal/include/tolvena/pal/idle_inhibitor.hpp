#pragma once
// Keeps the desktop from going idle (screen saver, blanking, suspend) while
// music plays. Calls may wait on D-Bus: run them off the user interface's
// thread.

namespace tolvena {

class IdleInhibitor {
 public:
  virtual ~IdleInhibitor() = default;
  // Takes the inhibition when `inhibited` and it is not held, gives it back
  // when not; a call that changes nothing does nothing.
  virtual void set_inhibited(bool inhibited) = 0;
};

}  // namespace tolvena
