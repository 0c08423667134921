#!/usr/bin/env python3
"""Module-definition files of the Windows platform libraries, generated from the function lists.

Every list in toolbox/include/lists holds TB_FUNCTION (host Toolbox) and QT_FUNCTION (QuickTime)
entries. ASINTPPC.dll exports the Toolbox, QTMLGLUE.DLL QuickTime (and, in the 64-bit build, where
there is no glue library, ASINTPPC.dll carries both). A test control of Control.inc goes with the
library whose sources define it.

Ordinals are ours and stable: each list owns a block of ordinals and numbers its entries in list
order, so appending to a list never renumbers another entry.

  toolbox_exports.py --lists DIR --host-sources FILE... --glue-sources FILE... --arch win32|win64
                     --out-dir DIR
writes ASINTPPC.def (names and ordinals), ASINTPPC-ordinals.def (the same without names, for the
import library through which the 32-bit plug-in binds by ordinal) and, for win32, QTMLGLUE.def.
"""

import argparse
import os
import re
import sys

# First ordinal of each list's block, and the block's width.
ORDINAL_BLOCKS = {
    "APELite": (100, 100),
    "Components": (200, 200),
    "Control": (400, 400),
    "Controls": (800, 200),
    "CoreFoundation": (1000, 200),
    "Dialogs": (1200, 200),
    "Events": (1400, 200),
    "Files": (1600, 200),
    "FixMath": (1800, 100),
    "Gestalt": (1900, 100),
    "Memory": (2000, 200),
    "Menus": (2200, 200),
    "Processes": (2400, 100),
    "QTML": (2500, 100),
    "QuickDraw": (3000, 1000),
    "QuickTime": (4000, 3000),
    "Resources": (7000, 200),
    "Scrap": (7200, 100),
    "SequenceGrabber": (9800, 200),
    "StdCompression": (7300, 100),
    "TextEdit": (10000, 100),
    "TextUtils": (7400, 200),
    "Windows": (7600, 200),
    "GraphicsImport": (8000, 200),
    "GraphicsExport": (8200, 200),
    "MovieImport": (8400, 200),
    "Navigation": (8600, 200),
    "AppleEvents": (8800, 200),
    "AtomContainers": (7800, 200),
    "MovieController": (9000, 200),
    "QuickTimeVR": (9200, 200),
    "ColorSync": (9400, 100),
}

def check_blocks():
    """Two lists that share ordinals would export two functions under one number."""
    spans = sorted((first, first + width, name) for name, (first, width) in ORDINAL_BLOCKS.items())
    for (a_first, a_end, a_name), (b_first, _, b_name) in zip(spans, spans[1:]):
        if b_first < a_end:
            sys.exit(f"toolbox_exports: the ordinal blocks of {a_name} and {b_name} overlap")


# Lists not named above: blocks from here on, in name order.
UNKNOWN_FIRST, UNKNOWN_WIDTH = 20000, 500

GLUE_ENTRIES = ["__InitQTMLGlue", "__DeinitQTMLGlue", "__ResetQTMLGlue"]

ENTRY = re.compile(r"^\s*(TB|QT)_FUNCTION\(\s*(.+?)\s*,\s*([A-Za-z_][A-Za-z_0-9]*)\s*,")


def read_lists(folder):
    lists = {}
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".inc"):
            continue
        entries = []
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            for line in f:
                m = ENTRY.match(line)
                if m:
                    entries.append((m.group(1), m.group(3)))
        lists[name[:-4]] = entries
    return lists


def ordinal_bases(lists):
    bases = {}
    unknown = sorted(n for n in lists if n not in ORDINAL_BLOCKS)
    for name in lists:
        if name in ORDINAL_BLOCKS:
            bases[name] = ORDINAL_BLOCKS[name]
    for i, name in enumerate(unknown):
        bases[name] = (UNKNOWN_FIRST + i * UNKNOWN_WIDTH, UNKNOWN_WIDTH)
        print(f"toolbox_exports: list {name} has no ordinal block of its own; using {bases[name][0]}",
              file=sys.stderr)
    return bases


def defined_names(files, names):
    """The names among `names` that the given sources define (a line that opens a definition)."""
    wanted = set(names)
    found = set()
    pattern = re.compile(r"^[A-Za-z_][^;(]*?\b([A-Za-z_][A-Za-z_0-9]*)\s*\([^;]*$")
    for path in files:
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                m = pattern.match(line)
                if m and m.group(1) in wanted:
                    found.add(m.group(1))
    return found


def write_def(path, library, lines):
    text = f'LIBRARY "{library}"\nEXPORTS\n' + "".join(f"    {line}\n" for line in lines)
    # Rewritten only when it changes, so the libraries relink only then.
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    check_blocks()
    parser = argparse.ArgumentParser()
    parser.add_argument("--lists", required=True)
    parser.add_argument("--arch", choices=["win32", "win64"], required=True)
    parser.add_argument("--out-dir", required=True)
    parser.add_argument("--host-sources", nargs="*", default=[])
    parser.add_argument("--glue-sources", nargs="*", default=[])
    # ToolboxBinding.h renames the Toolbox functions that share their name with a function of Windows'
    # own libraries (#define Name TB_Name); they are exported under the new name.
    parser.add_argument("--binding")
    args = parser.parse_args()

    renamed = set()
    if args.binding:
        with open(args.binding, encoding="utf-8") as f:
            renamed = set(re.findall(r"^#define\s+([A-Za-z_][A-Za-z_0-9]*)\s+TB_\1\s*$", f.read(), re.M))

    def export(name):
        return f"TB_{name}" if name in renamed else name

    lists = read_lists(args.lists)
    bases = ordinal_bases(lists)
    tb_names = [n for entries in lists.values() for kind, n in entries if kind == "TB"]
    in_host = defined_names(args.host_sources, tb_names)
    in_glue = defined_names(args.glue_sources, tb_names)

    host, host_noname, glue = [], [], []
    for list_name, entries in lists.items():
        first, width = bases[list_name]
        if len(entries) > width:
            sys.exit(f"toolbox_exports: {list_name}.inc has {len(entries)} entries, its ordinal block {width}")
        for index, (kind, name) in enumerate(entries):
            ordinal = first + index
            if args.arch == "win64":
                to_host = True
            elif kind == "QT":
                to_host = False
            else:
                to_host = name in in_host or name not in in_glue
            if to_host:
                host.append(f"{export(name)} @{ordinal}")
                host_noname.append(f"{export(name)} @{ordinal} NONAME")
            # A control defined on both sides (the reset) is the host library's; the glue's own has a
            # name of its own.
            if args.arch == "win32" and (kind == "QT" or (name in in_glue and name not in in_host)):
                glue.append(export(name))

    os.makedirs(args.out_dir, exist_ok=True)
    write_def(os.path.join(args.out_dir, "ASINTPPC.def"), "ASINTPPC.dll", host)
    write_def(os.path.join(args.out_dir, "ASINTPPC-ordinals.def"), "ASINTPPC.dll", host_noname)
    if args.arch == "win32":
        write_def(os.path.join(args.out_dir, "QTMLGLUE.def"), "QTMLGLUE.DLL", GLUE_ENTRIES + glue)


if __name__ == "__main__":
    main()
