#!/usr/bin/env python3
"""Writes a few large real inputs for a reader's fuzz corpus, so that a run
starts from files of the sizes that are slow to read, not only from small ones.

    fuzz/large_seeds.py <fold|dxf|obj> <folder>
"""
import math
import os
import sys


def grid(n):
    verts = [(i, j, 0.0) for j in range(n + 1) for i in range(n + 1)]
    quads = [(j * (n + 1) + i, j * (n + 1) + i + 1, (j + 1) * (n + 1) + i + 1, (j + 1) * (n + 1) + i)
             for j in range(n) for i in range(n)]
    return verts, quads


def star(n):
    # A spiky star: every other corner pulled in.
    return [((0.2 if k % 2 else 1.0) * math.cos(2 * math.pi * k / n),
             (0.2 if k % 2 else 1.0) * math.sin(2 * math.pi * k / n), 0.0) for k in range(n)]


def fold(verts, faces):
    coords = ",".join("[%g,%g,%g]" % v for v in verts)
    fs = ",".join("[" + ",".join(str(i) for i in f) + "]" for f in faces)
    return '{"file_spec":1.1,"vertices_coords":[%s],"faces_vertices":[%s]}' % (coords, fs)


def obj(verts, faces):
    return "".join("v %g %g %g\n" % v for v in verts) + "".join(
        "f " + " ".join(str(i + 1) for i in f) + "\n" for f in faces)


def dxf_line(x0, y0, x1, y1, colour):
    return "  0\nLINE\n  8\n0\n 62\n%d\n 10\n%g\n 20\n%g\n 11\n%g\n 21\n%g\n" % (colour, x0, y0, x1, y1)


def dxf_grid(n):
    # n + 1 lines each way across a square: (n + 1)^2 crossings.
    out = "  0\nSECTION\n  2\nENTITIES\n"
    for k in range(n + 1):
        out += dxf_line(0, k, n, k, 3 if k in (0, n) else 1)
        out += dxf_line(k, 0, k, n, 3 if k in (0, n) else 5)
    return out + "  0\nENDSEC\n  0\nEOF\n"


def dxf_polyline(points):
    out = "  0\nSECTION\n  2\nENTITIES\n  0\nPOLYLINE\n  8\n0\n 62\n3\n 66\n1\n 70\n1\n"
    for x, y, _ in points:
        out += "  0\nVERTEX\n  8\n0\n 10\n%g\n 20\n%g\n" % (x, y)
    return out + "  0\nSEQEND\n  0\nENDSEC\n  0\nEOF\n"


def main():
    kind, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    verts, quads = grid(60)
    polygon = star(4000)
    seeds = {
        "fold": {"grid-60.fold": fold(verts, quads), "star-4000.fold": fold(polygon, [range(len(polygon))])},
        "obj": {"grid-60.obj": obj(verts, quads), "star-4000.obj": obj(polygon, [range(len(polygon))])},
        "dxf": {"grid-60.dxf": dxf_grid(60), "star-2000.dxf": dxf_polyline(star(2000))},
    }[kind]
    for name, text in seeds.items():
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
