// The guard around the body of each working export: no exception crosses the
// C boundary. Converting the input, the engine run, the result check and the
// output conversion all run inside it, so memory exhaustion anywhere becomes
// the export's error result instead of terminating the host.
#pragma once

namespace polyarc {

// Runs body, which returns true on success. When it returns false or throws
// anything, undo (which must not throw) releases whatever outputs were already
// stored and puts the caller's variables back to their error values.
template <class Body, class Undo>
bool runGuarded(Body&& body, Undo&& undo) noexcept {
  bool ok = false;
  try {
    ok = body();
  } catch (...) {
    ok = false;
  }
  if (!ok) undo();
  return ok;
}

}  // namespace polyarc
