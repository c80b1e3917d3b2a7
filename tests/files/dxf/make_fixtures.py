#!/usr/bin/python3
"""Writes the DXF drawings the reader tests load, with Debian's python3-ezdxf.

    /usr/bin/python3 tests/files/dxf/make_fixtures.py [folder]

The waterbomb base drawn three ways: a 200 x 200 square (border) with both
diagonals (valley) and both middle lines (mountain), every crease drawn whole
from side to side, so the reader must split them at the centre and where the
middle lines end on the sides. Each form gives 9 corners, 16 edges and 8
triangles of area 5000. A drawing of the entity and colour cases around
the box centre (10, 20). And a sheet with a hole joined to its side by one
slit, whose region around the hole touches itself at both ends of the slit.

Drawings as CAD programs structure them: a tiling of one tile block inserted
16 times (as one MINSERT in R2000, as nested INSERTs in R12) with block
definitions, paper space and curves that are not drawn in the model; the
waterbomb coloured by R12 layers; its border as a LWPOLYLINE seen from below
(extrusion 0,0,-1); curves the reader does not read; and a binary DXF.
"""
import os
import sys

import ezdxf

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))

SQUARE = [(0, 0), (200, 0), (200, 200), (0, 200)]
DIAGONALS = [((0, 0), (200, 200)), ((200, 0), (0, 200))]
MIDDLES = [((100, 0), (100, 200)), ((0, 100), (200, 100))]


def save(doc, name):
    doc.saveas(os.path.join(OUT, name))


def waterbomb_lines():
    # R12, LINE entities with their colours given: 3 border, 5 valley, 1 mountain.
    doc = ezdxf.new("R12")
    msp = doc.modelspace()
    for i in range(4):
        msp.add_line(SQUARE[i], SQUARE[(i + 1) % 4], dxfattribs={"color": 3})
    for a, b in DIAGONALS:
        msp.add_line(a, b, dxfattribs={"color": 5})
    for a, b in MIDDLES:
        msp.add_line(a, b, dxfattribs={"color": 1})
    save(doc, "waterbomb_lines_r12.dxf")


def waterbomb_polylines():
    # R12, POLYLINE entities: the border closed, colour 60 (border); the
    # creases open, valley 137 and mountain 22.
    doc = ezdxf.new("R12")
    msp = doc.modelspace()
    msp.add_polyline2d(SQUARE, close=True, dxfattribs={"color": 60})
    for a, b in DIAGONALS:
        msp.add_polyline2d([a, b], dxfattribs={"color": 137})
    for a, b in MIDDLES:
        msp.add_polyline2d([a, b], dxfattribs={"color": 22})
    save(doc, "waterbomb_polylines_r12.dxf")


def waterbomb_lwpolylines():
    # R2000, LWPOLYLINE entities coloured by their layers.
    doc = ezdxf.new("R2000")
    doc.layers.new("CUT", dxfattribs={"color": 3})
    doc.layers.new("VALLEY", dxfattribs={"color": 5})
    doc.layers.new("MOUNTAIN", dxfattribs={"color": 1})
    msp = doc.modelspace()
    msp.add_lwpolyline(SQUARE, close=True, dxfattribs={"layer": "CUT"})
    for a, b in DIAGONALS:
        msp.add_lwpolyline([a, b], dxfattribs={"layer": "VALLEY"})
    for a, b in MIDDLES:
        msp.add_lwpolyline([a, b], dxfattribs={"layer": "MOUNTAIN"})
    save(doc, "waterbomb_lwpolylines_r2000.dxf")


def entity_cases():
    # R2000, in this order:
    #   LINE (0,10)-(20,30) on layer "MyM" (colour 1), no colour of its own: M
    #   LINE (0,30)-(20,10), colour 256 on a layer missing from the table: C
    #   ARC, CIRCLE, a TEXT saying "LINE", a CIRCLE on layer "LINE": nothing
    #   closed POLYLINE of 4 corners, colour 5: 4 V segments
    #   open POLYLINE of 4 corners, colour 3: 3 B segments
    # The box is x 0..20, y 10..30: centre (10, 20), size 20.
    doc = ezdxf.new("R2000")
    doc.layers.new("MyM", dxfattribs={"color": 1})
    doc.layers.new("LINE", dxfattribs={"color": 5})
    msp = doc.modelspace()
    msp.add_line((0, 10), (20, 30), dxfattribs={"layer": "MyM"})
    msp.add_line((0, 30), (20, 10), dxfattribs={"layer": "Unlisted", "color": 256})
    msp.add_arc((10, 20), 3, 0, 90, dxfattribs={"color": 1})
    msp.add_circle((10, 20), 4, dxfattribs={"color": 1})
    msp.add_text("LINE", dxfattribs={"color": 1, "insert": (10, 20)})
    msp.add_circle((10, 20), 5, dxfattribs={"layer": "LINE"})
    msp.add_polyline2d([(5, 15), (15, 15), (15, 25), (5, 25)], close=True, dxfattribs={"color": 5})
    msp.add_polyline2d([(2, 12), (18, 12), (18, 28), (2, 28)], dxfattribs={"color": 3})
    save(doc, "entity_cases_r2000.dxf")


def hole_joined_by_slit():
    # R12: the 200 x 200 square (border, closed POLYLINE), a square hole from
    # (50, 50) to (150, 150) (mountain, closed POLYLINE) and a valley LINE
    # from the middle of the left side to the hole.
    doc = ezdxf.new("R12")
    msp = doc.modelspace()
    msp.add_polyline2d(SQUARE, close=True, dxfattribs={"color": 3})
    msp.add_polyline2d([(50, 50), (150, 50), (150, 150), (50, 150)], close=True, dxfattribs={"color": 1})
    msp.add_line((0, 100), (50, 100), dxfattribs={"color": 5})
    save(doc, "hole_joined_by_slit_r12.dxf")


def tile_block(doc):
    # A 10 x 10 tile: its square on layer 0 by layer (so it takes the
    # INSERT's layer), its diagonal by block (the INSERT's colour), and an
    # ARC, which is not read. Base point (5, 5): the tile's centre.
    tile = doc.blocks.new("Tile", base_point=(5, 5))
    for i in range(4):
        a = [(0, 0), (10, 0), (10, 10), (0, 10)][i]
        b = [(0, 0), (10, 0), (10, 10), (0, 10)][(i + 1) % 4]
        tile.add_line(a, b, dxfattribs={"layer": "0", "color": 256})
    tile.add_line((0, 0), (10, 10), dxfattribs={"layer": "0", "color": 0})
    tile.add_arc((5, 5), 2, 0, 90, dxfattribs={"color": 1})
    # Defined, never inserted: not drawn.
    unused = doc.blocks.new("Unused")
    unused.add_line((0, 0), (500, 500), dxfattribs={"color": 1})


def tiling_minsert():
    # R2000: 4 x 4 copies of the tile from one MINSERT at (5, 5), spacing 10,
    # on layer "Folds" (mountain by layer), colour 5 (valley diagonals); a
    # LINE in paper space. The sheet is 40 x 40 with 16 valley diagonals.
    doc = ezdxf.new("R2000")
    doc.layers.new("Folds", dxfattribs={"color": 1})
    tile_block(doc)
    msp = doc.modelspace()
    ref = msp.add_blockref("Tile", (5, 5), dxfattribs={"layer": "Folds", "color": 5})
    ref.grid(size=(4, 4), spacing=(10, 10))
    doc.layout("Layout1").add_line((0, 0), (300, 0), dxfattribs={"color": 1})
    save(doc, "tiling_minsert_r2000.dxf")


def tiling_nested_inserts():
    # R12: the same sheet as a block "Row" of four INSERTs of the tile,
    # inserted four times; the layer's name written in another case than the
    # table's, as R12 files from other programs do. A LINE in paper space.
    doc = ezdxf.new("R12")
    doc.layers.new("FOLDS", dxfattribs={"color": 1})
    tile_block(doc)
    row = doc.blocks.new("Row")
    for c in range(4):
        row.add_blockref("Tile", (5 + 10 * c, 5), dxfattribs={"layer": "0", "color": 0})
    msp = doc.modelspace()
    for r in range(4):
        msp.add_blockref("Row", (0, 10 * r), dxfattribs={"layer": "folds", "color": 5})
    doc.layout().add_line((0, 0), (300, 0), dxfattribs={"color": 1})
    save(doc, "tiling_nested_inserts_r12.dxf")


def waterbomb_layers():
    # R12, LINE entities coloured by their layers (R12 layer table records
    # carry no subclass markers): CUT 3, VALLEY 5, MOUNTAIN 1.
    doc = ezdxf.new("R12")
    doc.layers.new("CUT", dxfattribs={"color": 3})
    doc.layers.new("VALLEY", dxfattribs={"color": 5})
    doc.layers.new("MOUNTAIN", dxfattribs={"color": 1})
    msp = doc.modelspace()
    for i in range(4):
        msp.add_line(SQUARE[i], SQUARE[(i + 1) % 4], dxfattribs={"layer": "CUT"})
    for a, b in DIAGONALS:
        msp.add_line(a, b, dxfattribs={"layer": "VALLEY"})
    for a, b in MIDDLES:
        msp.add_line(a, b, dxfattribs={"layer": "Mountain"})
    save(doc, "waterbomb_layers_r12.dxf")


def waterbomb_mirrored_border():
    # R2000: the creases as LINEs, the border as a closed LWPOLYLINE seen
    # from below (extrusion 0,0,-1: its x runs the other way) at elevation 5,
    # so that in the world it lies on the square again.
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    msp.add_lwpolyline([(-x, y) for x, y in SQUARE], close=True,
                       dxfattribs={"color": 3, "extrusion": (0, 0, -1), "elevation": 5})
    for a, b in DIAGONALS:
        msp.add_line(a, b, dxfattribs={"color": 5})
    for a, b in MIDDLES:
        msp.add_line(a, b, dxfattribs={"color": 1})
    save(doc, "waterbomb_mirrored_border_r2000.dxf")


def curves():
    # R2000: a square with a mountain diagonal, and what is not read: two
    # ARCs, a CIRCLE, an ELLIPSE, a SPLINE and a polyline with two bulged
    # sides (read straight, closing a triangle).
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    msp.add_lwpolyline(SQUARE, close=True, dxfattribs={"color": 3})
    msp.add_line((0, 0), (200, 200), dxfattribs={"color": 1})
    msp.add_arc((50, 50), 10, 0, 90)
    msp.add_arc((150, 50), 10, 0, 90)
    msp.add_circle((100, 100), 20)
    msp.add_ellipse((100, 100), major_axis=(30, 0), ratio=0.5)
    msp.add_spline([(0, 0), (50, 80), (120, 30), (200, 100)])
    msp.add_lwpolyline([(300, 0, 0, 0, 0.5), (400, 0, 0, 0, 0), (350, 80, 0, 0, -0.3)], format="xyseb", close=True)
    save(doc, "curves_r2000.dxf")
    # Only curves: nothing closes.
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    msp.add_circle((0, 0), 10)
    msp.add_arc((0, 0), 20, 0, 180)
    msp.add_arc((0, 0), 30, 0, 180)
    save(doc, "only_curves_r2000.dxf")


def waterbomb_binary():
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    for i in range(4):
        msp.add_line(SQUARE[i], SQUARE[(i + 1) % 4], dxfattribs={"color": 3})
    doc.saveas(os.path.join(OUT, "waterbomb_binary_r2000.dxf"), fmt="bin")


if __name__ == "__main__":
    waterbomb_lines()
    waterbomb_polylines()
    waterbomb_lwpolylines()
    entity_cases()
    hole_joined_by_slit()
    tiling_minsert()
    tiling_nested_inserts()
    waterbomb_layers()
    waterbomb_mirrored_border()
    curves()
    waterbomb_binary()
