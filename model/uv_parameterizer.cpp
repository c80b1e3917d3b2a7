#include "model/uv_parameterizer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/constants.h"
#include "core/messages.h"
#include "linalg/csr_matrix.h"
#include "linalg/vector2d.h"
#include "model/geometry.h"
#include "model/mesh_arrays.h"
#include "model/model.h"
#include "model/numbering.h"
#include "model/parallel_each.h"

namespace plm {

namespace {

vector2dT uv_of(const Vert* v) { return {v->uv.x, v->uv.y}; }
double cross(const vector2dT& a, const vector2dT& b) { return a.x * b.y - a.y * b.x; }

// Tail of a half-edge: the head of its twin, else of its predecessor.
const Vert* tail_of(const Edge* e) {
    if (e->pair && e->pair->vert) return e->pair->vert;
    return e->prev ? e->prev->vert : nullptr;
}

// The unit vector along d; zero for a zero or non-finite length (a side
// collapsed in the plane has no direction).
vector2dT unit(const vector2dT& d) {
    const double l = d.abs();
    if (!(l > 0) || !std::isfinite(l)) return {0, 0};
    return {d.x / l, d.y / l};
}

// Cotangent from a corner's cosine and sine, capped as the half-edges' own
// cotangents are: a corner of a facet without area has no sine.
double capped_cot(double c, double s) { return s != 0 ? c / s : 1000; }

// Weight of the half-edge e (tail interior) in the row of its tail: the
// authalic bracket from the two corners at its head, over the squared length,
// blended with the cotangents of the two corners opposite the edge.
double blended_weight(const Edge& e, double beta) {
    if (!e.face || !e.pair || !e.pair->face) return 0;
    double w = 0;
    const Edge* p = e.pair->prev;
    if (beta != 1 && p) {
        const double dap = capped_cot(e.sector_cos, e.sector_sin) + capped_cot(p->sector_cos, p->sector_sin);
        w += (1 - beta) * dap / (e.length * e.length);
    }
    if (beta != 0) w += beta * (e.cot + e.pair->cot);
    return w;
}

// Energies compared with a point that has none (NaN or infinite) ranked last.
double ranked(double e) { return std::isfinite(e) ? e : std::numeric_limits<double>::infinity(); }

// The facet-less half-edges' loops: how many there are (0 with no boundary).
std::size_t boundary_loop_count(const Model& m) {
    std::unordered_set<const Edge*> seen;
    std::size_t loops = 0;
    const std::size_t budget = m.edgelist.size() + 1;
    for (const Edge& e : m.edgelist) {
        if (e.face || seen.count(&e)) continue;
        ++loops;
        const Edge* h = &e;
        for (std::size_t k = 0; h && k < budget && seen.insert(h).second; ++k) h = h->next;
    }
    return loops;
}

// The m x n matrix rows and the n x 2 / m x 2 blocks of one row each, by
// column: the product of the packed rows with every column of X.
void multiply_columns(const CsrMatrix& A, const Matrix& X, Matrix& Y) {
    Y.resize(A.rows, X.col);
    if (A.rows == 0 || X.row != A.cols) return;
    for (std::size_t j = 0; j < X.col; ++j)
        csr_multiply(A, X.data.data() + j * X.row, 1.0, 0.0, Y.data.data() + j * Y.row);
}

void add_row(Matrix& g, int row, const vector2dT& d) {
    if (row < 0 || static_cast<std::size_t>(row) >= g.row) return;
    g(static_cast<std::size_t>(row), 0) += d.x;
    g(static_cast<std::size_t>(row), 1) += d.y;
}

// A vertex's row of the gradient: gB for a boundary vertex, gI otherwise.
void add_gradient(Matrix& gI, Matrix& gB, const Vert* v, const vector2dT& d) {
    if (!v) return;
    if (v->index_out >= 0)
        add_row(gB, v->index_out, d);
    else
        add_row(gI, v->index_in, d);
}

// The half-edges of a facet loop from e by next; none when the loop is
// broken or longer than `limit`.
template <class F>
bool for_loop(const Edge* start, std::size_t limit, F&& f) {
    const Edge* e = start;
    for (std::size_t k = 0; k <= limit; ++k) {
        if (!e) return false;
        f(e);
        e = e->next;
        if (e == start) return true;
    }
    return false;
}

// The fold-over loop: from the pair of the first half-edge of the cut path
// round by next (after a cut, the boundary opened along it).
std::vector<const Edge*> fold_over_loop(const Model& m) {
    std::vector<const Edge*> loop;
    if (m.cutpath.empty() || !m.cutpath.front() || !m.cutpath.front()->pair) return loop;
    const Edge* start = m.cutpath.front()->pair;
    if (!for_loop(start, m.edgelist.size(), [&](const Edge* e) { loop.push_back(e); })) loop.clear();
    return loop;
}

}  // namespace

// ---- the operator ----

std::string UVParameterizer::flatten_problem() const {
    if (!model || model->facelist.empty()) return "UV map: the model has no facets.";
    const std::size_t loops = boundary_loop_count(*model);
    if (loops == 0) return "UV map: the surface has no boundary; cut it open first.";
    if (loops > 1)
        return "UV map: the surface has " + std::to_string(loops) +
               " boundary loops; only a surface with one can be flattened.";
    return {};
}

bool UVParameterizer::operator_current() const {
    if (!factorised || !extension || !model) return false;
    const UVOperator& op = *extension;
    return op.topology == model->revision.topology && op.verts == model->vertlist.size() &&
           op.edges == model->edgelist.size() && op.faces == model->facelist.size() &&
           boundary_uv.row == op.coupling.get_col() && interior_uv.row == op.laplacian.get_row();
}

bool UVParameterizer::build_operator() {
    if (operator_current() || !model) return false;
    Model& m = *model;
    factorised = false;
    extension.reset();

    // The length scale is read before the geometry is refreshed.
    const double hm = get_harmonic_mean_length(m);
    const double b = blend;
    double beta = b == 0 ? 0.0 : b / ((1 - b) * hm * hm + b);
    if (!std::isfinite(beta)) beta = 1;
    assign_ids(m);
    update_all(m);

    const std::size_t n = m.n_vert_out;
    const std::size_t count = m.n_vert_all >= n ? m.n_vert_all - n : 0;
    message("m,n=%zd, %zd\n", static_cast<ssize_t>(n), static_cast<ssize_t>(count));
    interior_uv.resize(count, 2);
    boundary_uv.resize(n, 2);

    std::vector<Vert*> interior(count, nullptr);
    for (Vert& v : m.vertlist)
        if (v.index_in >= 0 && static_cast<std::size_t>(v.index_in) < count) interior[v.index_in] = &v;

    // Every interior vertex must reach the boundary through interior edges,
    // or its rows sum to zero with the rest of its part: a singular system.
    std::vector<char> reached(count, 0);
    std::vector<std::size_t> queue;
    for (std::size_t r = 0; r < count; ++r) {
        if (!interior[r]) continue;
        for (const Edge* h : interior[r]->edge)
            if (h && h->vert && h->vert->index_out >= 0) {
                reached[r] = 1;
                queue.push_back(r);
                break;
            }
    }
    for (std::size_t q = 0; q < queue.size(); ++q)
        for (const Edge* h : interior[queue[q]]->edge) {
            const int c = h && h->vert ? h->vert->index_in : -1;
            if (c >= 0 && static_cast<std::size_t>(c) < count && !reached[c]) {
                reached[c] = 1;
                queue.push_back(static_cast<std::size_t>(c));
            }
        }
    if (queue.size() != count) {
        refuse("UV map: " + std::to_string(count - queue.size()) +
               " interior vertices have no path to the boundary; nothing flattened.");
        return false;
    }

    // A row: the weights of the tail's outgoing half-edges. A second edge
    // between the same two vertices replaces the first one's weight, as
    // setting the entries edge by edge does; the diagonal has them all.
    struct Entry {
        int32_t col;
        int id;
        double w;
    };
    const auto row_entries = [&](std::size_t r, bool to_interior, std::vector<Entry>& out) {
        out.clear();
        double diagonal = 0;
        for (const Edge* h : interior[r]->edge) {
            if (!h || !h->vert) continue;
            const double w = blended_weight(*h, beta);
            diagonal -= w;
            const int c = to_interior ? h->vert->index_in : h->vert->index_out;
            if (c >= 0) out.push_back({c, h->id, to_interior ? w : -w});
        }
        std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
            return a.col != b.col ? a.col < b.col : a.id < b.id;
        });
        // Of equal columns the last (the later edge) stays.
        std::vector<Entry> kept;
        for (std::size_t k = 0; k < out.size(); ++k)
            if (k + 1 == out.size() || out[k + 1].col != out[k].col) kept.push_back(out[k]);
        out.swap(kept);
        if (to_interior) out.push_back({static_cast<int32_t>(r), -1, diagonal});
    };
    auto op = std::make_shared<UVOperator>();
    op->laplacian.assign_rows(count, count, [&](std::size_t r, CsrRowEntries& entries) {
        thread_local std::vector<Entry> row;
        row_entries(r, true, row);
        for (const Entry& e : row) entries.emplace_back(e.col, e.w);
    });
    op->coupling.assign_rows(count, n, [&](std::size_t r, CsrRowEntries& entries) {
        thread_local std::vector<Entry> row;
        row_entries(r, false, row);
        for (const Entry& e : row) entries.emplace_back(e.col, e.w);
    });
    if (!op->factors.factorise(op->laplacian.csr())) {
        refuse("UV map: " + op->factors.error() + "; nothing flattened.");
        return false;
    }
    op->topology = m.revision.topology;
    op->verts = m.vertlist.size();
    op->edges = m.edgelist.size();
    op->faces = m.facelist.size();
    extension = std::move(op);
    factorised = true;
    return true;
}

void UVParameterizer::extend(const Matrix& boundary, Matrix& interior) const {
    if (!extension) return;
    Matrix rhs;
    multiply_columns(extension->coupling.csr(), boundary, rhs);
    if (rhs.row > 0) extension->factors.solve(rhs);
    interior = std::move(rhs);
}

void UVParameterizer::extend_transposed(const Matrix& interior, Matrix& out) const {
    if (!extension) return;
    Matrix solved = interior;
    if (solved.row > 0) extension->factors.solve_transposed(solved);
    multiply_columns(extension->coupling.csr_transposed(), solved, out);
}

// ---- the boundary ----

bool UVParameterizer::place_boundary() {
    if (!model) return false;
    Model& m = *model;
    const Edge* s = nullptr;
    for (const Edge& e : m.edgelist)
        if (!e.face) {
            s = &e;
            break;
        }
    if (!s) return false;
    if (mode < boundary_square || mode > boundary_keep_uv) return false;

    // The loop h0 = s, h(k+1) = h(k).prev; V(k) is the tail of h(k).
    std::vector<const Edge*> loop;
    const std::size_t budget = m.edgelist.size() + 1;
    for (const Edge* h = s; h && loop.size() < budget;) {
        loop.push_back(h);
        h = h->prev;
        if (h == s) break;
        if (!h) return false;
    }
    const std::size_t g = loop.size();
    std::vector<const Vert*> verts(g, nullptr);
    for (std::size_t k = 0; k < g; ++k) verts[k] = tail_of(loop[k]);

    const auto place = [&](std::size_t k, double u, double v) {
        const Vert* vk = verts[k];
        if (!vk || vk->index_out < 0 || static_cast<std::size_t>(vk->index_out) >= boundary_uv.row) return;
        boundary_uv(static_cast<std::size_t>(vk->index_out), 0) = u;
        boundary_uv(static_cast<std::size_t>(vk->index_out), 1) = v;
    };

    if (mode == boundary_square || mode == boundary_circle) {
        double perimeter = 0;
        for (const Edge* h : loop) perimeter += h->length;
        const double R = perimeter / two_pi;
        double u = 0;
        for (std::size_t k = 0; k < g; ++k) {
            if (mode == boundary_circle) {
                place(k, R * std::sin(u), -R * std::cos(u));
            } else {
                const double a = std::sin(2 * (u + pi / 4)) > 0 ? std::cos(u) : std::sin(u);
                const double r = R / std::abs(a);
                place(k, r * std::sin(u), -r * std::cos(u));
            }
            // The step takes the length of the half-edge whose tail was just placed.
            u += perimeter > 0 ? two_pi * loop[k]->length / perimeter : 0;
        }
    } else if (mode == boundary_original) {
        // A turtle walk with the surface's own lengths and turning angles,
        // the turning made to total 2 pi and the gap of the open polygon
        // spread over the steps; the mean of the points lands at the origin.
        std::vector<double> turn(g);
        double total = 0;
        for (std::size_t k = 0; k < g; ++k) {
            turn[k] = verts[k] ? verts[k]->defect - pi : 0;
            total += turn[k];
        }
        const double c = (two_pi - total) / static_cast<double>(g);
        std::vector<vector2dT> S(g);
        vector2dT sum{0, 0}, sum_S{0, 0};
        double heading = 0;
        for (std::size_t k = 0; k < g; ++k) {
            const vector2dT d{loop[k]->length * std::cos(heading), loop[k]->length * std::sin(heading)};
            heading += turn[k] + c;
            sum = sum + d;
            S[k] = sum;
        }
        const double gd = static_cast<double>(g);
        const vector2dT delta{-sum.x / gd, -sum.y / gd};
        for (const vector2dT& p : S) sum_S = sum_S + p;
        const vector2dT origin{-((gd + 1) / 2 * delta.x + sum_S.x / gd), -((gd + 1) / 2 * delta.y + sum_S.y / gd)};
        for (std::size_t k = 0; k < g; ++k) {
            const double f = static_cast<double>(k + 1);
            place(k, origin.x + S[k].x + f * delta.x, origin.y + S[k].y + f * delta.y);
        }
    } else {
        for (std::size_t k = 0; k < g; ++k) {
            if (!verts[k]) continue;
            if (mode == boundary_xy_projection)
                place(k, verts[k]->pos.x, verts[k]->pos.y);
            else
                place(k, verts[k]->uv.x, verts[k]->uv.y);
        }
    }
    return true;
}

void UVParameterizer::refuse(const std::string& why) {
    refusal = why;
    message("%s\n", why.c_str());
}

bool UVParameterizer::parameterize() {
    refusal.clear();
    const std::string problem = flatten_problem();
    if (!problem.empty()) {
        refuse(problem);
        return false;
    }
    if (!operator_current() && !build_operator()) return false;
    place_boundary();
    extend(boundary_uv, interior_uv);
    return true;
}

// ---- the energy and its optimisation ----

namespace {

// What the energy visits, gathered once for the many evaluations of a line
// search: a walk over the model's lists waits on memory at every node.
struct EnergyElements {
    std::vector<Vert*> verts;
    std::vector<const Face*> faces;
    std::vector<const Edge*> primary;  // one half of each edge, the length term's
    std::vector<const Edge*> fold_over;
};

EnergyElements energy_elements(Model& m) {
    MeshArrays a = mesh_arrays(m);
    EnergyElements el;
    el.verts = std::move(a.verts);
    el.faces.assign(a.faces.begin(), a.faces.end());
    const std::vector<Edge*> primary = parallel_pick(a.edges, [](const Edge* e) {
        const Vert* H = e->vert;
        const Vert* T = e->pair ? e->pair->vert : nullptr;
        return H && T && H->id != -1 && T->id != -1 && H->id < T->id;
    });
    el.primary.assign(primary.begin(), primary.end());
    el.fold_over = fold_over_loop(m);
    return el;
}

// Items per block of the energy's sums. The blocks depend only on the
// number of items, and their sums are added in order: the energy has the
// same bits on any number of threads, and with or without the gradient.
constexpr std::size_t kEnergyBlock = 2048;

template <class Item, class Term>
double blocked_sum(const std::vector<Item>& items, bool on_team, Term term) {
    const std::size_t n = items.size();
    const std::size_t blocks = std::max<std::size_t>(1, (n + kEnergyBlock - 1) / kEnergyBlock);
    std::vector<double> part(blocks, 0.0);
    const auto run = [&](std::size_t b, std::size_t begin, std::size_t end) {
        double sum = 0;
        for (std::size_t i = begin; i < end; ++i) sum += term(items[i]);
        part[b] = sum;
    };
    if (on_team)
        parallel_chunks(n, blocks, run);
    else
        for (std::size_t b = 0; b < blocks; ++b) run(b, n * b / blocks, n * (b + 1) / blocks);
    double total = 0;
    for (double sum : part) total += sum;
    return total;
}

// The energy of the vertices' present (u, v); with gI and gB (sized) its
// search directions are added into them, and the terms run on this thread.
double energy_of(const UVParameterizer& p, const EnergyElements& el, std::size_t limit, Matrix* gI, Matrix* gB) {
    const bool gradient = gI && gB;
    Matrix scratch;
    Matrix& GI = gradient ? *gI : scratch;
    Matrix& GB = gradient ? *gB : scratch;

    const double facets = blocked_sum(el.faces, !gradient, [&](const Face* f) {
        if (!f->edge) return 0.0;
        // Area: the signed UV area against the facet's own.
        double twice = 0;
        const bool closed = for_loop(f->edge, limit, [&](const Edge* e) {
            if (e->vert && e->next && e->next->vert) twice += cross(uv_of(e->vert), uv_of(e->next->vert));
        });
        const double r_area = (closed ? 0.5 * twice : 0.0) - f->area;
        double E = r_area * r_area;
        for_loop(f->edge, limit, [&](const Edge* e) {
            const Vert* H = e->vert;
            const Vert* T = tail_of(e);
            if (!H || !T || !e->next || !e->next->vert) return;
            const Vert* X = e->next->vert;
            const vector2dT side = uv_of(H) - uv_of(T);
            if (gradient && closed) add_gradient(GI, GB, X, 0.5 * r_area * vector2dT(-side.y, side.x));
            // Height: the third corner's distance from the side, against the
            // triangle's own height over it.
            const vector2dT t = unit(side);
            const vector2dT delta = uv_of(X) - uv_of(H);
            const double r = (cross(t, delta) - e->height) * e->length;
            E += r * r;
            if (gradient) {
                const vector2dT N = 0.5 * e->length * vector2dT(-t.y, t.x);
                add_gradient(GI, GB, X, r * e->height * e->inv_height * N);
                add_gradient(GI, GB, H, r * e->height * e->fold_weight1 * N);
                add_gradient(GI, GB, T, r * e->height * e->fold_weight0 * N);
            }
        });
        return E;
    });

    // Length, once per edge, weighted by the cotangents across it.
    const double lengths = blocked_sum(el.primary, !gradient, [&](const Edge* e) {
        const Vert* H = e->vert;
        const Vert* T = e->pair->vert;
        const vector2dT side = uv_of(H) - uv_of(T);
        const double k = e->cot + e->pair->cot;
        const double r = (side.abs() - e->length) * e->length;
        if (gradient) {
            const vector2dT t = unit(side);
            add_gradient(GI, GB, H, r * k * t);
            add_gradient(GI, GB, T, -r * k * t);
        }
        return (k * r) * (k * r);
    });

    // Fold-over of the cut boundary: corners turning the wrong way.
    double folds = 0;
    for (const Edge* e : el.fold_over) {
        const Vert* RV = e->vert;
        const Vert* QV = tail_of(e);
        const Vert* PV = e->prev ? tail_of(e->prev) : nullptr;
        if (!RV || !QV || !PV) continue;
        const vector2dT R = uv_of(RV), Q = uv_of(QV), P = uv_of(PV);
        const double c = (Q - R).x * (P - Q).y - (Q - R).y * (P - Q).x;
        const double q = p.boundary_weight * std::min(c, 0.0);
        folds += q * q;
        if (gradient && q != 0) {
            add_row(GB, RV->index_out, q * vector2dT(-(P - Q).y, (P - Q).x));
            add_row(GB, QV->index_out, q * vector2dT(P.y - R.y, R.x - P.x));
            add_row(GB, PV->index_out, q * vector2dT(-(Q - R).y, (Q - R).x));
        }
    }
    return facets + lengths + folds;
}

// write_uv over gathered vertices, each on the team writing only its own.
bool write_rows(const UVParameterizer& p, const std::vector<Vert*>& verts) {
    if (!p.operator_current()) return false;
    const Model& m = *p.model;
    const Matrix& B = p.boundary_uv;
    const Matrix& I = p.interior_uv;
    if (B.row != m.n_vert_out || I.row != m.n_vert_all - m.n_vert_out || B.col != 2 || I.col != 2) return false;
    parallel_each(verts, [&](Vert* v) {
        if (v->index_out >= 0 && static_cast<std::size_t>(v->index_out) < B.row) {
            v->uv.x = B(static_cast<std::size_t>(v->index_out), 0);
            v->uv.y = B(static_cast<std::size_t>(v->index_out), 1);
        } else if (v->index_in >= 0 && static_cast<std::size_t>(v->index_in) < I.row) {
            v->uv.x = I(static_cast<std::size_t>(v->index_in), 0);
            v->uv.y = I(static_cast<std::size_t>(v->index_in), 1);
        }
    });
    return true;
}

}  // namespace

bool UVParameterizer::write_uv() { return model && write_rows(*this, mesh_arrays(*model).verts); }

double UVParameterizer::energy() const {
    if (!model) return 0;
    return energy_of(*this, energy_elements(*model), model->edgelist.size(), nullptr, nullptr);
}

double UVParameterizer::energy_gradient(Matrix& gI, Matrix& gB) const {
    const std::size_t n = model ? model->n_vert_out : 0;
    const std::size_t all = model ? model->n_vert_all : 0;
    gI.resize(all >= n ? all - n : 0, 2);
    gB.resize(n, 2);
    if (!model) return 0;
    return energy_of(*this, energy_elements(*model), model->edgelist.size(), &gI, &gB);
}

void UVParameterizer::line_search(const Matrix& dB, const Matrix& dI, double step) {
    if (!model) return;
    if (dB.row != boundary_uv.row || dI.row != interior_uv.row) return;
    const Matrix saved_b = boundary_uv, saved_i = interior_uv;
    const auto move = [&](double a) {
        boundary_uv.axpby(dB, a, 1.0);
        interior_uv.axpby(dI, a, 1.0);
    };
    const EnergyElements el = energy_elements(*model);
    const std::size_t limit = model->edgelist.size();
    const auto evaluate = [&] {
        write_rows(*this, el.verts);
        return ranked(energy_of(*this, el, limit, nullptr, nullptr));
    };
    double s = step;
    const double E0 = ranked(energy_of(*this, el, limit, nullptr, nullptr));
    move(s);
    double Ec = evaluate();
    if (E0 > Ec) {
        for (int k = 0; k < 3; ++k) {
            move(s);
            const double previous = Ec;
            Ec = evaluate();
            s *= 2;
            if (Ec >= previous) break;
        }
        s /= 2;
        move(-s);
        Ec = evaluate();
    } else if (Ec > E0) {
        for (int k = 0; k < 3; ++k) {
            s /= 2;
            move(-s);
            Ec = evaluate();
            if (Ec <= E0) break;
        }
    }
    s /= 2;
    for (int pass = 0; pass < 3 && Ec != 0; ++pass) {
        move(-s);
        const double Em = evaluate();
        move(2 * s);
        const double Ep = evaluate();
        const double B = std::min({E0, Ec, Em, Ep});
        const bool e0_alone = B == E0 && B != Ec && B != Em && B != Ep;
        if (B == Em || e0_alone) {
            move(-2 * s);
            Ec = Em;
        } else if (B == Ec) {
            move(-s);
        } else {
            Ec = Ep;
        }
        s /= 2;
    }
    // The matrices go back; the vertices keep the last point evaluated.
    if (Ec > E0) {
        boundary_uv = saved_b;
        interior_uv = saved_i;
    }
}

std::optional<double> UVParameterizer::optimize() {
    if (!model) return std::nullopt;
    Model& m = *model;
    refusal.clear();
    const std::string problem = flatten_problem();
    if (!problem.empty()) {
        refuse(problem);
        return std::nullopt;
    }
    double inverse_sum = 0;
    for (const Edge& e : m.edgelist) inverse_sum += 1 / e.length;
    const double hm = static_cast<double>(m.edgelist.size()) / inverse_sum;
    const double step = -0.01 / hm;
    if (!std::isfinite(step)) {
        refuse("UV map: an edge without length leaves the optimisation no step.");
        return std::nullopt;
    }
    if (!operator_current()) {
        if (!build_operator()) return std::nullopt;
        place_boundary();
        extend(boundary_uv, interior_uv);
        write_uv();
    }
    mode = boundary_keep_uv;
    assign_ids(m);
    for (int iteration = 0; iteration < 5; ++iteration) {
        Matrix gI, gB;
        energy_gradient(gI, gB);
        Matrix dB;
        extend_transposed(gI, dB);
        if (dB.row != gB.row) dB.resize(gB.row, 2);
        dB.axpby(gB, 1.0, 1.0);
        Matrix dI;
        extend(dB, dI);
        line_search(dB, dI, step);
    }
    extend(boundary_uv, interior_uv);
    write_uv();
    return energy();
}

}  // namespace plm
