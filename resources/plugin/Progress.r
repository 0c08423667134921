# The progress windows. Both are made hidden: the plug-in places them on the screen and shows them.
# DLOG: bounds (top, left, bottom, right), window kind, visible, go-away box, reference, item list,
# title, positioning word. DITL: count - 1, then per item a placeholder, its box, its type and its data.

# The movie progress window: Cancel, the message, and the bar the plug-in paints (a user item).
resource 'DLOG' 11567 "Movie Progress" {
    short 0 short 0 short 100 short 360
    short 5                 # movable modal
    byte 0 byte 0           # hidden
    byte 0 byte 0           # no go-away box
    long 0
    short 11567
    pstring "Progress"
    align 2
    short 0                 # no positioning: the plug-in centres it
}

resource 'DITL' 11567 "Movie Progress" {
    short 2
    long 0 short 66 short 270 short 86 short 346 byte 4 pstring "Cancel" align 2
    long 0 short 12 short 20 short 28 short 340 byte 0x88 pstring "" align 2
    long 0 short 38 short 20 short 54 short 340 byte 0x80 byte 0 align 2
}

# The window of CProgressDialog: Cancel, the message, and a progress-bar control.
resource 'DLOG' 11568 "Progress" {
    short 0 short 0 short 100 short 360
    short 5
    byte 0 byte 0
    byte 0 byte 0
    long 0
    short 11568
    pstring "Progress"
    align 2
    short 0
}

resource 'DITL' 11568 "Progress" {
    short 2
    long 0 short 66 short 270 short 86 short 346 byte 4 pstring "Cancel" align 2
    long 0 short 12 short 20 short 28 short 340 byte 0x88 pstring "" align 2
    long 0 short 38 short 20 short 54 short 340 byte 0x87 byte 2 short 11568 align 2
}

# The bar of dialog 11568: box, value, visible, maximum, minimum, kind (progress bar), reference, title.
resource 'CNTL' 11568 "Progress Bar" {
    short 38 short 20 short 54 short 340
    short 0
    byte 1 byte 0
    short 100
    short 0
    short 80
    long 0
    pstring ""
}
