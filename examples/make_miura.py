#!/usr/bin/env python3
"""Writes a flat Miura-ori crease pattern of n x m parallelogram cells as a FOLD file.

    python3 examples/make_miura.py 4 4 examples/miura-ori-4x4.fold
"""
import json
import math
import sys


def miura(n, m, a=1.0, b=1.0, shear_deg=20.0):
    """Vertices on an (n+1) x (m+1) grid; every other row shifted sideways."""
    shift = b * math.tan(math.radians(shear_deg))
    coords = []
    for j in range(m + 1):
        for i in range(n + 1):
            coords.append([i * a + (shift if j % 2 else 0.0), j * b, 0.0])

    def vid(i, j):
        return j * (n + 1) + i

    faces = []
    for j in range(m):
        for i in range(n):
            v00, v10, v11, v01 = vid(i, j), vid(i + 1, j), vid(i + 1, j + 1), vid(i, j + 1)
            faces.append([v00, v10, v11])
            faces.append([v00, v11, v01])

    edges = {}

    def add(u, v, kind):
        key = (min(u, v), max(u, v))
        edges.setdefault(key, kind)

    for j in range(m + 1):
        for i in range(n):
            boundary = j in (0, m)
            # the straight rows alternate mountain and valley along their length
            add(vid(i, j), vid(i + 1, j), "B" if boundary else ("M" if (i + j) % 2 == 0 else "V"))
    for j in range(m):
        for i in range(n + 1):
            boundary = i in (0, n)
            # each zig-zag column is all mountain or all valley, alternating by column
            add(vid(i, j), vid(i, j + 1), "B" if boundary else ("M" if i % 2 else "V"))
    for j in range(m):
        for i in range(n):
            add(vid(i, j), vid(i + 1, j + 1), "F")

    keys = sorted(edges)
    return {
        "file_spec": 1.1,
        "file_creator": "kestrane examples/make_miura.py",
        "file_classes": ["singleModel"],
        "frame_classes": ["creasePattern"],
        "frame_unit": "mm",
        "vertices_coords": coords,
        "faces_vertices": faces,
        "edges_vertices": [list(k) for k in keys],
        "edges_assignment": [edges[k] for k in keys],
        "edges_foldAngle": [0.0 for _ in keys],
    }


if __name__ == "__main__":
    n, m, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    with open(out, "w") as f:
        json.dump(miura(n, m), f, indent=1)
