// Colour icons drawn for the host: a host icon plotted into the current port.
#pragma once

#include "QuickDraw.h"

void PlotASICIcon(const Rect* rect, CIconHandle icon);
