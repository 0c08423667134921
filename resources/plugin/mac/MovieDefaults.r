# The defaults of the track attribute records that every movie starts with. The Mac build reads
# these records as they lie in memory, so their numbers are written little-endian, byte by byte.

# Text tracks: the 'Styl' to take the font from, then the record's stored values.
resource 'KTxA' 11566 "Text track defaults" {
    hex "2E 2D"           # 'Styl' 11566
    hex "00 00"           # padding
    hex "00 00 00 00"     # first value
    hex "00 00 00 00"     # second value
    hex "FF FF FF 00"     # third value: 0x00FFFFFF
    hex "02 FF FF FF"     # fourth value: 0xFFFFFF02
    hex "06 00 06 00 7F 00"
    hex "00 00"           # padding
}

# The text style: the font name at byte 34, its size at byte 100 and its face at byte 101.
resource 'Styl' 11566 "Text track style" {
    fill 34
    pstring "Geneva"
    fill 59               # to byte 100
    byte 9                # size
    byte 0                # face
    fill 136              # 238 bytes in all
}

# Video tracks: five values; the third is the codec type, the fourth the codec quality.
resource 'KVdA' 11566 "Video track defaults" {
    hex "00 00 00 00"
    hex "06 00 00 00"
    hex "67 65 70 6A"     # 'jpeg'
    hex "00 02 00 00"     # 512, normal quality
    hex "00 00 00 00"
}
