# The open-URL dialog: its window titles and the host form it shows.

# Window titles of the plug-in's dialogs: 1 the area properties, 2 the open-URL dialog.
resource 'STR#' 24101 "Dialog Titles" {
    pstrings { "Movie Area Properties" "Open URL" }
}

# The form "KV_Open_URL": 'FORM', the length of what follows, 'LAYO', then the atoms (type, data
# length, data, a pad byte after odd data). FONT: font, size, four bytes, style id of the dialogs'
# style set. FLAG: the two flag words at bytes 13 to 16. OBJ: kind (1 accept button, 2 cancel
# button, 3 text entry, 5 other), a pad byte, the rectangle (top, left, bottom, right), the name.
resource 'FO4D' 24101 "KV_Open_URL" {
    ostype 'FORM' long 174
    ostype 'LAYO'
    ostype 'FONT' long 10
        short 3 short 12 long 0 short 0
    ostype 'FLAG' long 17
        fill 13 short 1 short 0 align 2
    ostype 'OBJ ' long 21
        byte 3 byte 0 short 36 short 20 short 56 short 380 pstring "__kv_url_e" align 2
    ostype 'OBJ ' long 22
        byte 1 byte 0 short 100 short 300 short 120 short 380 pstring "__kv_url_ok"
    ostype 'OBJ ' long 26
        byte 2 byte 0 short 100 short 210 short 120 short 290 pstring "__kv_url_cancel"
    ostype 'OBJ ' long 24
        byte 5 byte 0 short 64 short 20 short 84 short 380 pstring "__kv_url_hist"
}
