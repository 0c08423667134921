// The PNG text keywords the importers read as QuickTime's text items.
#include <cstring>

#include "internal/StillContainers.h"

namespace tb {

OSType PNGTextItem(const char* keyword) {
    static const struct {
        const char* keyword;
        OSType type;
    } items[] = {{"Comment", 0xA9636D74},      {"Description", 0xA9646573}, {"Title", 0xA96E616D},
                 {"Author", 0xA9617574},       {"Copyright", 0xA9637079},   {"Software", 0xA9737772},
                 {"Creation Time", 0xA9646179}};
    for (const auto& i : items)
        if (std::strcmp(i.keyword, keyword) == 0) return i.type;
    return 0;
}

} // namespace tb
