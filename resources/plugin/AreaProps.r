# The area properties dialog of the form editor: its lists and the host form it shows.

# The tabs: the last label is removed when the dialog opens (it names a page not shown).
resource 'STR#' 11570 "Area Property Tabs" {
    pstrings { "Movie" "Controller" "Events" "Capture" }
}
resource 'STR#' 11571 "Placements" {
    pstrings { "Centered" "Top Left" "Scaled to Fit" "Free" }
}
resource 'STR#' 11572 "Placement Values" {
    pstrings { "0" "1" "2" "-1" }
}
resource 'STR#' 11573 "Controller Parts" {
    pstrings { "Shown" "Hidden" "Default" }
}
resource 'STR#' 11574 "Controller Part Values" {
    pstrings { "1" "0" "-1" }
}
resource 'STR#' 11575 "Custom Button" {
    pstrings { "Shown" "Hidden" "Default" }
}
resource 'STR#' 11576 "Custom Button Values" {
    pstrings { "1" "0" "-1" }
}
resource 'STR#' 11577 "Events" {
    pstrings {
        "Movie Edited" "Mouse Down" "Key Down" "Play Rate Changed" "Go To Time" "Volume Changed"
        "Step" "Badge Clicked" "Click in Movie" "Custom Button Clicked" "Selection Start Changed"
        "Selection Duration Changed" "Link to URL" "Controller Size Changed" "Enter Node" "Leave Node"
        "Enter Hot Spot" "Leave Hot Spot" "Hot Spot Triggered" "Pan Angle Changed" "Tilt Angle Changed"
        "Field of View Changed" "View Center Changed"
    }
}
# The event code of each row above, in the same order.
resource 'STR#' 11578 "Event Codes" {
    pstrings {
        "0" "1" "2" "3" "4" "5" "6" "7" "8" "9" "10" "11" "12" "14" "16" "17" "18" "19" "20" "21" "22"
        "23" "24"
    }
}

# The form "KV_Area_Props" (the layout of the 'FO4D' resources: see OpenURL.r).
resource 'FO4D' 24102 "KV_Area_Props" {
    ostype 'FORM' long 1548
    ostype 'LAYO'
    ostype 'FONT' long 10
        short 3 short 12 long 0 short 0
    ostype 'FLAG' long 17
        fill 13 short 1 short 0 align 2
    ostype 'OBJ ' long 24
        byte 5 byte 0 short 8 short 8 short 28 short 452 pstring "__kv_prop_tab"
    ostype 'OBJ ' long 26
        byte 5 byte 0 short 40 short 20 short 58 short 220 pstring "__kv_prop_var_s"
    ostype 'OBJ ' long 32
        byte 5 byte 0 short 40 short 240 short 58 short 440 pstring "__kv_prop_placement_p"
    ostype 'OBJ ' long 35
        byte 5 byte 0 short 0 short 0 short 0 short 0 pstring "__kv_prop_placement_vals" align 2
    ostype 'OBJ ' long 28
        byte 5 byte 0 short 68 short 20 short 84 short 220 pstring "__kv_prop_frame_c"
    ostype 'OBJ ' long 33
        byte 5 byte 0 short 88 short 20 short 104 short 220 pstring "__kv_prop_controller_c" align 2
    ostype 'OBJ ' long 28
        byte 5 byte 0 short 108 short 20 short 124 short 220 pstring "__kv_prop_badge_c"
    ostype 'OBJ ' long 27
        byte 5 byte 0 short 128 short 20 short 144 short 220 pstring "__kv_prop_loop_c" align 2
    ostype 'OBJ ' long 28
        byte 5 byte 0 short 148 short 36 short 164 short 220 pstring "__kv_prop_palin_c"
    ostype 'OBJ ' long 33
        byte 5 byte 0 short 68 short 240 short 84 short 440 pstring "__kv_prop_all_frames_c" align 2
    ostype 'OBJ ' long 32
        byte 5 byte 0 short 88 short 240 short 104 short 440 pstring "__kv_prop_selection_c"
    ostype 'OBJ ' long 27
        byte 5 byte 0 short 108 short 240 short 124 short 440 pstring "__kv_prop_keys_c" align 2
    ostype 'OBJ ' long 27
        byte 5 byte 0 short 128 short 240 short 144 short 440 pstring "__kv_prop_drag_c" align 2
    ostype 'OBJ ' long 27
        byte 5 byte 0 short 148 short 240 short 164 short 440 pstring "__kv_prop_edit_c" align 2
    ostype 'OBJ ' long 30
        byte 5 byte 0 short 40 short 240 short 58 short 440 pstring "__kv_prop_speaker_p"
    ostype 'OBJ ' long 32
        byte 5 byte 0 short 0 short 0 short 0 short 0 pstring "__kv_prop_speaker_val"
    ostype 'OBJ ' long 27
        byte 5 byte 0 short 62 short 240 short 80 short 440 pstring "__kv_prop_step_p" align 2
    ostype 'OBJ ' long 29
        byte 5 byte 0 short 0 short 0 short 0 short 0 pstring "__kv_prop_step_val" align 2
    ostype 'OBJ ' long 27
        byte 5 byte 0 short 84 short 240 short 102 short 440 pstring "__kv_prop_back_p" align 2
    ostype 'OBJ ' long 29
        byte 5 byte 0 short 0 short 0 short 0 short 0 pstring "__kv_prop_back_val" align 2
    ostype 'OBJ ' long 27
        byte 5 byte 0 short 106 short 240 short 124 short 440 pstring "__kv_prop_zoom_p" align 2
    ostype 'OBJ ' long 29
        byte 5 byte 0 short 0 short 0 short 0 short 0 pstring "__kv_prop_zoom_val" align 2
    ostype 'OBJ ' long 30
        byte 5 byte 0 short 128 short 240 short 146 short 440 pstring "__kv_prop_hotspot_p"
    ostype 'OBJ ' long 32
        byte 5 byte 0 short 0 short 0 short 0 short 0 pstring "__kv_prop_hotspot_val"
    ostype 'OBJ ' long 27
        byte 5 byte 0 short 150 short 240 short 168 short 440 pstring "__kv_prop_move_p" align 2
    ostype 'OBJ ' long 29
        byte 5 byte 0 short 0 short 0 short 0 short 0 pstring "__kv_prop_move_val" align 2
    ostype 'OBJ ' long 27
        byte 5 byte 0 short 172 short 240 short 190 short 440 pstring "__kv_prop_help_p" align 2
    ostype 'OBJ ' long 29
        byte 5 byte 0 short 0 short 0 short 0 short 0 pstring "__kv_prop_help_val" align 2
    ostype 'OBJ ' long 31
        byte 5 byte 0 short 194 short 240 short 212 short 440 pstring "__kv_prop_hotnames_p" align 2
    ostype 'OBJ ' long 33
        byte 5 byte 0 short 0 short 0 short 0 short 0 pstring "__kv_prop_hotnames_val" align 2
    ostype 'OBJ ' long 29
        byte 5 byte 0 short 216 short 240 short 234 short 440 pstring "__kv_prop_custom_p" align 2
    ostype 'OBJ ' long 31
        byte 5 byte 0 short 0 short 0 short 0 short 0 pstring "__kv_prop_custom_val" align 2
    ostype 'OBJ ' long 28
        byte 3 byte 0 short 40 short 20 short 58 short 220 pstring "__kv_prop_handler"
    ostype 'OBJ ' long 30
        byte 5 byte 0 short 68 short 40 short 236 short 300 pstring "__kv_prop_evt_names"
    ostype 'OBJ ' long 28
        byte 5 byte 0 short 0 short 0 short 0 short 0 pstring "__kv_prop_evt_ids"
    ostype 'OBJ ' long 29
        byte 5 byte 0 short 0 short 0 short 0 short 0 pstring "__kv_prop_evt_vals" align 2
    ostype 'OBJ ' long 30
        byte 5 byte 0 short 68 short 20 short 236 short 40 pstring "__kv_prop_evt_check"
    ostype 'OBJ ' long 23
        byte 1 byte 0 short 252 short 372 short 272 short 452 pstring "__kv_prop_ok" align 2
    ostype 'OBJ ' long 26
        byte 1 byte 0 short 0 short 0 short 0 short 0 pstring "__kv_prop_enter"
    ostype 'OBJ ' long 27
        byte 2 byte 0 short 252 short 282 short 272 short 362 pstring "__kv_prop_cancel" align 2
}
