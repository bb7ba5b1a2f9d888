// Storage of the per-thread settings, initialised to the defaults.
#include "geometry/settings.h"

namespace polyarc {

constinit thread_local Settings currentSettings{};

}  // namespace polyarc
