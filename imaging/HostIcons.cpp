// Host colour icons go through the host toolbox's own plotting.
#include "imaging/HostIcons.h"

void PlotASICIcon(const Rect* rect, CIconHandle icon) {
    PlotCIcon(rect, icon);
}
