// Whether a compositing manager runs, so that a window may draw a shape of its own through
// transparency. Without one (or without X11) a shaped window needs a mask instead.
#pragma once

#include "lhplatform_export.h"

namespace platform {

// On X11: the selection _NET_WM_CM_S<screen> of the application's screen has an owner. Elsewhere
// false. The toolkit follows the selection: a new owner, or its end, is seen once the event loop
// has taken in the server's notice of it. Main thread only.
LHPLATFORM_EXPORT bool isCompositingManagerRunning();

} // namespace platform
