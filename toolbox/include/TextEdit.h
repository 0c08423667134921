// TextEdit of our platform layer: edit records that hold a text in a handle. Only what the plug-in and
// the host exchange lives here (a record's text and its length); nothing is drawn.
#pragma once

#include "ToolboxBinding.h"

#pragma pack(push, 2)
struct TERec {
    Rect destRect;
    Rect viewRect;
    Rect selRect;
    short lineHeight;
    short fontAscent;
    Point selPoint;
    short selStart;
    short selEnd;
    short active;
    short just;
    short teLength;
    Handle hText;
};
#pragma pack(pop)
typedef TERec* TEPtr;
typedef TEPtr* TEHandle;
typedef Handle CharsHandle;

#define TB_FUNCTION TB_DECLARE
#include "lists/TextEdit.inc"
#undef TB_FUNCTION
