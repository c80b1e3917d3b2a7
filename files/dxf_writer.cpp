/*
 * Writes a model's crease pattern as DXF text: a header, a layer table, a LINE for each crease and
 * cut-path edge it takes, and closed POLYLINEs for the borders and, if asked, the faces.
 * DxfText::build appends these to one string in file order, and save_dxf writes the file only when
 * the string is complete. borders and facets mark the half-edges they have walked with the model's
 * flags, so the flags must be clear beforehand, and each of the two clears them when done.
 */
#include "files/dxf_writer.h"

#include <cstdio>

#include "files/file_bytes.h"
#include "files/number_text.h"

namespace plm {

namespace {

struct Layer {
    const char* name;
    int color;
};

// The colours match what crease_letter_from_color reads back: 0 gives 'C', 3 'B', 1 'M', 5 'V' and
// 7 'T'.
constexpr Layer layer_crease{"Crease", 0};
constexpr Layer layer_outline{"Outline", 3};
constexpr Layer layer_mountain{"Mountain", 1};
constexpr Layer layer_valley{"Valley", 5};
constexpr Layer layer_triangulation{"Triangulation", 7};
constexpr Layer layer_face{"Face", 0};

class DxfText {
public:
    DxfText(Model& m, bool write_tri, bool write_faces)
        : m_(m), write_tri_(write_tri), write_faces_(write_faces),
          bound_(m.edgelist.size() + 1) {}

    // Runs once per object, since the finished text is moved out at the end.
    std::string build() {
        item(0, "SECTION");
        item(2, "HEADER");
        item(9, "$ACADVER");
        item(1, "AC1006");
        item(0, "ENDSEC");

        item(0, "SECTION");
        item(2, "TABLES");
        item(0, "TABLE");
        item(2, "LAYER");
        // The number of layers that follow, so it has to change along with the list below: five,
        // and Face as the sixth.
        item(70, write_faces_ ? 6 : 5);
        for (const Layer& l : {layer_crease, layer_outline, layer_mountain, layer_valley, layer_triangulation})
            layer(l);
        if (write_faces_) layer(layer_face);
        item(0, "ENDTAB");
        item(0, "ENDSEC");

        item(0, "SECTION");
        item(2, "ENTITIES");
        creases();
        // Entries without prev or pair are passed over, as line takes the tail corner from prev.
        for (Edge* e : m_.cutpath)
            if (e && e->prev && e->pair) line(*e);
        borders();
        if (write_faces_) facets();
        item(0, "ENDSEC");
        item(0, "EOF");
        return std::move(out_);
    }

private:
    void code(int c) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%3d\n", c);
        out_ += buf;
    }
    void item(int c, const char* value) {
        code(c);
        out_ += value;
        out_ += '\n';
    }
    void item(int c, int value) { item(c, std::to_string(value).c_str()); }
    // 22 digits are more than the 17 a double needs to read back as the same number.
    void number(int c, double value) { item(c, format_double_g(value, 22).c_str()); }

    void layer(const Layer& l) {
        item(0, "LAYER");
        item(2, l.name);
        item(62, l.color);
    }

    // The crease-pattern view's turn.
    vector2dT turned(const vector2dT& p) const {
        // The pair holds cosine and sine of the turn: with (0, 1) the point (1, 0) goes to (0, 1),
        // a quarter turn.
        const double c = m_.cp_rotation.first, s = m_.cp_rotation.second;
        return {p.x * c - p.y * s, p.x * s + p.y * c};
    }

    void point(int code_x, int code_y, const vector2dT& p) {
        const vector2dT q = turned(p);
        number(code_x, q.x);
        number(code_y, q.y);
    }

    static const Layer& layer_of(const Edge& e) {
        // A side without a face outweighs the type: a mountain edge at the border goes to Outline,
        // not to Mountain.
        if (!e.face || !e.pair || !e.pair->face) return layer_outline;
        switch (e.type) {
            case edge_mountain: return layer_mountain;
            case edge_valley: return layer_valley;
            case edge_flat: return layer_triangulation;
            default: return layer_crease;
        }
    }

    // From the tail corner (the head of prev) to the head corner.
    void line(const Edge& e) {
        const Layer& l = layer_of(e);
        item(0, "LINE");
        item(8, l.name);
        item(62, l.color);
        point(10, 20, e.prev->p2d);
        point(11, 21, e.p2d);
    }

    // Each edge once, from its half whose head has the smaller id.
    void creases() {
        for (const Edge& e : m_.edgelist) {
            if (e.boundary) continue;
            if (e.type == edge_flat && !write_tri_) continue;
            if (!e.vert || !e.pair || !e.pair->vert || !e.prev) continue;
            if (e.vert->id == -1 || e.pair->vert->id == -1) continue;
            // Of two halves with heads 3 and 7 the one heading to 3 is written. Were both heads to
            // carry the same id, neither would be.
            if (e.vert->id >= e.pair->vert->id) continue;
            line(e);
        }
    }

    void polyline_header(const Layer& l) {
        item(0, "POLYLINE");
        item(8, l.name);
        // Marks the polyline as closed, so the first corner is not repeated at the end.
        item(70, 1);
        item(62, l.color);
        // A placeholder point: the corners follow as VERTEX entities.
        item(10, "0");
        item(20, "0");
    }
    void vertex(const vector2dT& p) {
        item(0, "VERTEX");
        point(10, 20, p);
    }

    void borders() {
        for (Edge& e : m_.edgelist) {
            if (e.face || e.flag) continue;
            polyline_header(layer_outline);
            Edge* h = &e;
            // A chain that never comes back to e ends at a null prev or at bound_, so the walk
            // always stops.
            size_t steps = 0;
            do {
                h->flag = true;
                // Flagging the pair as well keeps an edge with no face on either side from
                // starting a second loop.
                if (h->pair) h->pair->flag = true;
                vertex(h->p2d);
                h = h->prev;
            } while (h && h != &e && ++steps < bound_);
            item(0, "SEQEND");
        }
        // The inner halves along the border are flagged too, and facets would skip their polygons
        // if the flags stayed set.
        m_.clear_edge_flags();
    }

    // Past flat half-edges into the next triangle of the same polygon.
    Edge* skip_flat(Edge* e) const { return write_tri_ ? e : Edge::skip_aux_edges(e, true); }

    // Without write_tri the triangles of one polygon share an outline: the first walks and flags
    // it, the others start on a flagged half-edge and are skipped. A square of two triangles gives
    // one polyline of 4 corners, or two of 3 with write_tri.
    void facets() {
        for (Face& f : m_.facelist) {
            if (!f.edge) continue;
            Edge* start = skip_flat(f.edge);
            if (!start || start->flag || (!write_tri_ && start->type == edge_flat)) continue;
            polyline_header(layer_face);
            Edge* c = start;
            size_t steps = 0;
            do {
                // Only this half is flagged, unlike in borders: its pair belongs to the polygon
                // across the edge, which needs its own walk.
                c->flag = true;
                vertex(c->p2d);
                c = c->next ? skip_flat(c->next) : nullptr;
            } while (c && c != start && ++steps < bound_);
            item(0, "SEQEND");
        }
        m_.clear_edge_flags();
    }

    Model& m_;
    const bool write_tri_, write_faces_;
    const size_t bound_;  // no walk is longer than the edge list
    std::string out_;
};

}  // namespace

// m is not const because the walks set and clear half-edge flags; flags the caller had set do not
// survive the call.
std::string dxf_text(Model& m, bool write_tri, bool write_faces) {
    return DxfText(m, write_tri, write_faces).build();
}

bool save_dxf(Model& m, const std::string& path, bool write_tri, bool write_faces) {
    // The whole text is made before the file is touched.
    const std::string text = dxf_text(m, write_tri, write_faces);
    return write_file_bytes(path, text);
}

}  // namespace plm
