// Reads FOLD files with the format's reference library ("fold" on npm) and
// prints, per file, what it finds amiss: per-edge lists of another length, a
// face side that is no edge, an edge given twice, an edge list the library
// cannot sort around its vertices (in the x-y plane).
// Exits 3 when the library is not installed.
'use strict';
let FOLD;
try {
  FOLD = require('fold');
} catch (e) {
  process.exit(3);
}
const fs = require('fs');
for (const path of process.argv.slice(2)) {
  const say = (what) => console.log(`${path}: ${what}`);
  try {
    const fold = JSON.parse(fs.readFileSync(path, 'utf8'));
    const edges = fold.edges_vertices || [];
    if (FOLD.filter.numVertices(fold) !== (fold.vertices_coords || []).length) say('vertex count');
    for (const key of ['edges_assignment', 'edges_foldAngle'])
      if (fold[key] && fold[key].length !== edges.length) say(`${key} is not as long as edges_vertices`);
    FOLD.convert.faces_vertices_to_faces_edges(fold);
    fold.faces_edges.forEach((f, i) => {
      if (f.some((e) => e === undefined)) say(`a side of face ${i} is no edge`);
    });
    const copy = FOLD.convert.deepCopy(fold);
    const kept = new Set(FOLD.filter.removeDuplicateEdges_vertices(copy));
    if (kept.size !== edges.length) say(`${edges.length - kept.size} edges given twice`);
    // The library sorts around vertices in the plane only: x and y.
    const flat = FOLD.convert.deepCopy(fold);
    flat.vertices_coords = flat.vertices_coords.map((c) => [c[0], c[1]]);
    FOLD.convert.edges_vertices_to_vertices_vertices_sorted(flat);
  } catch (e) {
    say(`the library failed: ${e.message}`);
  }
}
