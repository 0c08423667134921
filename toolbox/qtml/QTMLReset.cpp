// The reset of QuickTime's side of the platform: its components and the Movie Toolbox.
#include "internal/Reset.h"

namespace tb {
void ResetQuickTimeLayer() {
    ResetComponents();
    ResetQuickTime();
}
} // namespace tb
