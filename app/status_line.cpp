/*
 * Formats what is selected in a model, and the window title, as single lines of text. Each piece
 * goes through appendf, which adds printf-style output to the end of a growing string. The model
 * is only read, and nothing is kept between calls.
 */
#include "app/status_line.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <iterator>

#include "model/geometry.h"
#include "model/model.h"

namespace plm {

namespace {

constexpr double degrees_per_radian = 57.29577951308232;

void appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Tries a stack buffer first. vsnprintf returns the full length without the terminator, so 255
// characters fit, while 256 take the second pass with a 257-byte string. A negative return appends
// nothing.
void appendf(std::string& out, const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return;
    if (static_cast<std::size_t>(n) < sizeof buffer) {
        out.append(buffer, static_cast<std::size_t>(n));
        return;
    }
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    // The first vsnprintf used up the argument list, so it has to be started again.
    va_start(args, format);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    out.append(big.data(), static_cast<std::size_t>(n));
}

}  // namespace

std::string status_text(const Model& m) {
    std::string s;
    appendf(s, "r:%g", m.solver.residual_norm2);
    for (const Vert* v : m.selected_verts) {
        appendf(s, "  vert%04d deg=%zd ", v->id, static_cast<std::ptrdiff_t>(v->edge.size()));
        appendf(s, "x:(%f, %f, %f) ", v->pos.x, v->pos.y, v->pos.z);
        appendf(s, "f:(%f %f %f )", v->load.x, v->load.y, v->load.z);
    }
    // Modified lengths shrink with the tension over a fifth of the mean edge
    // (a walk over every half-edge: only when something selected asks).
    const double c =
        m.selected_edges.empty() && m.selected_groups.empty() ? 0.0 : 0.2 * get_harmonic_mean_length(m);
    for (const Edge* e : m.selected_edges) {
        // An edge is stored as two halves; skipping the one whose sign is not 1 keeps it from
        // being listed twice.
        if (e->primary_sign() != 1) continue;
        const double L = e->length;
        appendf(s, "  | ID:%d FldAng:%f Len: %f", e->id, e->fold_angle * degrees_per_radian, L);
        // Tension is length times force density. With L = 2, force density 0.1 and a mean length
        // of 5, c is 1 and the modified length is 2 * exp(-0.2), about 1.637. Other edge types
        // just get the closing bar.
        if (e->type == edge_mountain || e->type == edge_supp_valley)
            appendf(s, " -> Len_mod: %f|", L * std::exp(-(L * e->force_density) / c));
        else
            s += "|";
    }
    for (const Face* f : m.selected_faces)
        appendf(s, "  ID:%d Face: %f,%f,%f", f->id, f->dual_point.x, f->dual_point.y, f->dual_point.z);
    for (const Edgegroup* g : m.selected_groups) {
        if (g->edges.empty()) continue;
        // The first member's tension stands for the whole group; the empty check above is what
        // makes front() valid.
        const double b = g->edges.front()->force_density * g->edges.front()->length;
        // Perimeter of the group's loop: its members and the gaps between them.
        double T = 0;
        // The last member's successor is the first, which closes the loop. Member lengths 3 and 4
        // with gaps 1 and 2 give T = 10. A gap is left out when the next member has no pair or the
        // pair has no vertex.
        for (auto it = g->edges.begin(); it != g->edges.end(); ++it) {
            const auto next = std::next(it) == g->edges.end() ? g->edges.begin() : std::next(it);
            const Edge* tail_edge = (*next)->pair;
            T += (*it)->length;
            if (tail_edge && tail_edge->vert) T += ((*it)->vert->pos - tail_edge->vert->pos).abs();
        }
        appendf(s, "  |Force: %f Len: %f -> len_mod: %f|", b, T, T * std::exp(-b / c));
    }
    return s;
}

// A path ending in a separator gives an empty name, and frame_title then leaves the file part out.
std::string file_base_name(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string frame_title(bool draw_tensegrity, const std::string& file_name, double fps) {
    // A title bar shows a tab as a box or nothing at all: dashes separate.
    std::string t = draw_tensegrity ? "Tarvelle" : "Kestrane";
    const std::string file = file_base_name(file_name);
    if (!file.empty()) t += " - " + file;
    appendf(t, " - fps:%g", fps);
    return t;
}

}  // namespace plm
