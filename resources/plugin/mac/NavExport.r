# The custom items of the save-as-export dialogs, laid out in the 370 by 73 area below the file name:
# the format pop-up (its menu filled with the exporters), the options button, the settings line.
resource 'DITL' 11566 "Export Format" {
    short 2
    long 0 short 4 short 0 short 24 short 250 byte 7 byte 2 short 11566
    long 0 short 4 short 262 short 24 short 362 byte 4 pstring "Options..." align 2
    long 0 short 32 short 0 short 70 short 362 byte 0x88 pstring "" align 2
}

# The pop-up: box, value, visible, maximum (the title's width), minimum (its menu's ID), kind (pop-up
# button), reference, title.
resource 'CNTL' 11566 "Export Format" {
    short 4 short 0 short 24 short 250
    short 0
    byte 1 byte 0
    short 60
    short 11566
    short 400
    long 0
    pstring "Format:"
}
