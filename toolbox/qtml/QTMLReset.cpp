// The reset of QuickTime's side of the platform: its components, the Movie Toolbox and the file dialogs.
#include "internal/Reset.h"

namespace tb {
void ResetQuickTimeLayer() {
    ResetComponents();
    ResetQuickTime();
    ResetQTMLFileDialogs();
    ResetPortAssociations();
}
} // namespace tb
