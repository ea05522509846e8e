#pragma once
// Keeps the desktop from going idle (screen saver, blanking, suspend) while
// music plays. The one `make_idle_inhibitor` gives returns at once; its D-Bus
// calls follow in order on a thread of the platform's.

namespace tolvena {

class IdleInhibitor {
 public:
  virtual ~IdleInhibitor() = default;
  // Takes the inhibition when `inhibited` and it is not held, gives it back
  // when not; a call that changes nothing does nothing.
  virtual void set_inhibited(bool inhibited) = 0;
};

}  // namespace tolvena
