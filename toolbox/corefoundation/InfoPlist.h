// A minimal reader of XML property lists: the <key>/<string> pairs of the top <dict>, which is all a
// bundle's Info.plist needs to answer here. Other values are skipped.
#pragma once

#include <map>
#include <string>

namespace tb::cf {

// False when the text is not a property list with a top-level dictionary.
bool ReadInfoPlistStrings(const std::string& xml, std::map<std::string, std::string>& values);

} // namespace tb::cf
