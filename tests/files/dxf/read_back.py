#!/usr/bin/python3
"""Reads a DXF file with ezdxf and lists what it found, one line each:

    version <dxfversion>
    layer <name> <colour>
    LINE <layer> <colour> <x0> <y0> <x1> <y1>
    POLYLINE <layer> <closed 0/1> <corner count>

Exit status 2 when ezdxf refuses the file.
"""
import sys

import ezdxf

try:
    doc = ezdxf.readfile(sys.argv[1])
except Exception as error:  # any refusal is the answer
    print("refused", type(error).__name__, error)
    sys.exit(2)

print("version", doc.dxfversion)
for layer in doc.layers:
    print("layer", layer.dxf.name, layer.dxf.color)
for e in doc.modelspace():
    kind = e.dxftype()
    if kind == "LINE":
        s, t = e.dxf.start, e.dxf.end
        print("LINE", e.dxf.layer, e.dxf.color, repr(s[0]), repr(s[1]), repr(t[0]), repr(t[1]))
    elif kind == "POLYLINE":
        print("POLYLINE", e.dxf.layer, int(e.is_closed), len(list(e.vertices)))
    else:
        print(kind)
