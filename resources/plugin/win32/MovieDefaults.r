# The defaults of the track attribute records that every movie starts with, in the 32-bit Windows
# layout: every field big-endian, no padding, the style's font at byte 170.

# Text tracks: the 'Styl' to take the font from, then the record's stored values.
resource 'KTxA' 11566 "Text track defaults" {
    hex "2D 2E"           # 'Styl' 11566
    hex "00 00 00 00"     # first value
    hex "00 00 00 00"     # second value
    hex "00 FF FF FF"     # third value: 0x00FFFFFF
    hex "FF FF FF 02"     # fourth value: 0xFFFFFF02
    hex "00 06 00 06 00 7F"
}

# The text style: the font name at byte 170, its size at byte 236 and its face at byte 237.
resource 'Styl' 11566 "Text track style" {
    fill 170
    pstring "MS Sans Serif"
    fill 52               # to byte 236
    byte 12               # size
    byte 0                # face
}

# Video tracks: five values; the third is the codec type, the fourth the codec quality.
resource 'KVdA' 11566 "Video track defaults" {
    hex "00 00 00 00"
    hex "00 00 00 06"
    hex "6A 70 65 67"     # 'jpeg'
    hex "00 00 02 00"     # 512, normal quality
    hex "00 00 00 00"
}
