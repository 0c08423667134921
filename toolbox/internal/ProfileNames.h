// The description an ICC profile gives itself, read by the platform's colour library.
#pragma once

#include <string>
#include <vector>

#include "MacTypes.h"

namespace tb {

// The profile's description in the Mac character set; false when the data hold no profile (the
// error is then cmProfileError) or the profile has no description (cmElementTagNotFound).
bool ProfileDescription(const std::vector<UInt8>& profile, std::string* name, long* error);

} // namespace tb
