// Fetching an http: or https: URL into memory, with the progress of the transfer reported as it goes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "MacTypes.h"

namespace tb::qt {

// Called as data arrives with the bytes so far and the expected total (0 when unknown); false cancels.
using FetchProgress = std::function<bool(uint64_t received, uint64_t total)>;

// noErr with the whole body; couldNotResolveDataRef when the server cannot be reached or answers an
// error status; endOfDataReached when it closes before the body is complete; progressProcAborted when
// the progress callback cancels.
OSErr FetchURL(const std::string& url, std::vector<uint8_t>& body, const FetchProgress& progress);

} // namespace tb::qt
