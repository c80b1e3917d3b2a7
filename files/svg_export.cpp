/*
 * Builds an SVG document of the model's facets in memory and writes it to a file. svg_document
 * first turns each facet into a FacetPicture (screen points, side shown, gradient id), then has
 * the facets sorted and walks them in that order twice: once for the gradients in defs, once for
 * the polygons and crease lines. The second walk shares a set of half-edges already passed, which
 * decides when an edge between two facets gets its line, so it must follow the drawing order.
 */
#include "files/svg_export.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <list>
#include <tinyxml2.h>
#include <unordered_map>
#include <unordered_set>

#include "core/assert.h"
#include "core/messages.h"
#include "files/facet_depth_order.h"
#include "files/file_bytes.h"
#include "model/halfedge_walk.h"

namespace plm {

namespace {

using V3 = vector3dT<double>;

// Limit handed to the loop walk; picture_of then checks that the walk really came back to its
// start.
constexpr std::size_t max_corners = std::size_t{1} << 16;

// The longest text is a fixed one of the largest double: sign, 309 digits, point and 6 decimals
// make 317 characters, within the 400 of buf. to_chars writes no terminating zero, hence the
// string built from r.ptr.
std::string to_text(double value, std::chars_format format, int precision) {
    if (!PLM_ASSERT_MSG(std::isfinite(value), "std::isfinite(value)")) value = 0;
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, format, precision);
    return std::string(buf, r.ptr);
}

bool finite(const vector2dT& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Window pixels of a point: clip coordinates through the viewport matrix,
// divided by their fourth. False for a point in or behind the eye's plane,
// which the view would clip away.
bool screen_point(const SvgCamera& cam, const V3& p, vector2dT& out) {
    const std::array<double, 4> a = clip_coords(cam.projection, cam.modelview, p, 1);
    const SvgViewport& v = cam.viewport;
    // The viewport mapping before the division: x is v.x + width / 2 * (1 + ndc x), and y has its
    // sign turned because window pixels grow downwards. In an 800 by 600 viewport at the origin,
    // ndc (0.5, 0.5) gives 400 * 0.5 + 400 = 600 and -300 * 0.5 + 300 = 150.
    const double b0 = v.width / 2 * a[0] + (v.width / 2 + v.x) * a[3];
    const double b1 = -v.height / 2 * a[1] + (v.height / 2 + v.y) * a[3];
    out = {b0 / a[3], b1 / a[3]};
    return a[3] > 0 && finite(out);
}

// A facet faces the viewer when its normal, taken through the camera as a
// direction, points toward smaller depth.
bool faces_viewer(const SvgCamera& cam, const V3& normal) {
    // w = 0 keeps the modelview's translation out of the normal.
    return clip_coords(cam.projection, cam.modelview, normal, 0)[2] < 0;
}

struct LineStyle {
    const char* stroke;
    double width;
};

LineStyle line_style(const Edge& h) {
    // Tested before the type, so a boundary edge is black and 3 wide whatever its crease type.
    if (h.boundary) return {"black", 3};
    switch (h.type) {
        case edge_mountain: return {"black", 2};
        case edge_valley: return {"black", 1};
        case edge_supp_mountain: return {"plum", 2};
        case edge_supp_valley: return {"cornflowerblue", 1};
        case edge_flat: return {"lightgrey", 0.5};
        case edge_unassigned: return {"dimgrey", 0.5};
        default: return {"black", 1};
    }
}

// One facet as it is drawn.
struct FacetPicture {
    std::vector<const Edge*> loop;  // from the facet's edge along next
    std::vector<vector2dT> points;  // screen (x, y) of each half-edge's head
    bool front = false;
    bool drawable = false;  // a closed loop with every corner in front of the eye
    std::string gradient_id;
};

FacetPicture picture_of(const Face& f, const SvgCamera& cam) {
    FacetPicture pic;
    if (!f.edge) return pic;
    const std::vector<Edge*> loop = walk::loop_of(f.edge, max_corners);
    // A chain of next that does not lead back to the facet's edge leaves loop empty, so none of
    // its half-edges reach the drawn set.
    if (loop.back()->next != f.edge) return pic;
    pic.loop.assign(loop.begin(), loop.end());
    pic.drawable = true;
    for (const Edge* h : loop) {
        // The loop is kept although the points are dropped: svg_document still needs its
        // half-edges for the edges shared with neighbours.
        if (!h->vert) {
            pic.drawable = false;
            pic.points.clear();
            return pic;
        }
        vector2dT s;
        // screen_point stands before && so that it runs for every corner, also after one has
        // failed; points then stays index for index with loop.
        pic.drawable = screen_point(cam, h->vert->pos, s) && pic.drawable;
        pic.points.push_back(s);
    }
    pic.front = faces_viewer(cam, f.normal);
    char id[48];
    // Facet 7 gets "t_face_7" seen from the front and "b_face_7" from the back. add_facet refers
    // to the gradient by this id, so ids of facets must differ within a model.
    std::snprintf(id, sizeof id, "%s_face_%d", pic.front ? "t" : "b", f.id);
    pic.gradient_id = id;
    return pic;
}

std::string rgb_text(int level) {
    char text[64];
    std::snprintf(text, sizeof text, "rgb(%d,%d,%d)", level, level, level);
    return text;
}

void add_gradient(tinyxml2::XMLElement* defs, const FacetPicture& pic, const SvgStyle& style) {
    std::vector<double> values;
    // Three values are enough, as facet_gradient looks at no further corners. loop[i] and
    // points[i] belong to the same corner.
    for (std::size_t i = 0; i < pic.loop.size() && i < 3; ++i)
        values.push_back(style.corner_grey ? style.corner_grey(*pic.loop[i], pic.front) : 1.0);
    const SvgGradient g = facet_gradient(pic.points, values, pic.front);

    tinyxml2::XMLElement* lg = defs->InsertNewChildElement("linearGradient");
    lg->SetAttribute("id", pic.gradient_id.c_str());
    lg->SetAttribute("x1", svg_general(g.start.x).c_str());
    lg->SetAttribute("y1", svg_general(g.start.y).c_str());
    lg->SetAttribute("x2", svg_general(g.end.x).c_str());
    lg->SetAttribute("y2", svg_general(g.end.y).c_str());
    lg->SetAttribute("gradientUnits", "userSpaceOnUse");
    const double stops[2] = {g.low, g.high};
    for (int k = 0; k < 2; ++k) {
        tinyxml2::XMLElement* stop = lg->InsertNewChildElement("stop");
        set_stop_offset(stop, k);
        stop->SetAttribute("stop-color", rgb_text(grey_level(stops[k])).c_str());
    }
}

void add_facet(tinyxml2::XMLElement* svg, const FacetPicture& pic, const SvgStyle& style,
               std::unordered_set<const Edge*>& drawn) {
    std::string points;
    for (const vector2dT& p : pic.points) points += svg_fixed(p.x) + "," + svg_fixed(p.y) + " ";
    tinyxml2::XMLElement* g = svg->InsertNewChildElement("g");
    tinyxml2::XMLElement* polygon = g->InsertNewChildElement("polygon");
    polygon->SetAttribute("fill", ("url(#" + pic.gradient_id + ")").c_str());
    polygon->SetAttribute("stroke", "none");
    polygon->SetAttribute("points", points.c_str());

    const std::size_t n = pic.loop.size();
    for (std::size_t i = 0; i < n; ++i) {
        // On the first of two facets the pair is not in drawn yet, so the line is skipped; on the
        // second it is, and the line lands on top of both fills. A boundary edge has no second
        // facet to wait for and is drawn at once.
        const Edge& h = *pic.loop[i];
        // An edge between two facets is drawn once, with the facet drawn later.
        if ((drawn.count(h.pair) || h.boundary) && (h.type != edge_flat || style.show_flat_edges)) {
            const vector2dT& head = pic.points[i];
            // The tail is the head of the half-edge before. Adding n first keeps the unsigned
            // index from wrapping: for i = 0 and n = 4 it is 3.
            const vector2dT& tail = pic.points[(i + n - 1) % n];
            const LineStyle ls = line_style(h);
            tinyxml2::XMLElement* line = g->InsertNewChildElement("line");
            line->SetAttribute("x1", svg_general(head.x).c_str());
            line->SetAttribute("y1", svg_general(head.y).c_str());
            line->SetAttribute("x2", svg_general(tail.x).c_str());
            line->SetAttribute("y2", svg_general(tail.y).c_str());
            line->SetAttribute("stroke-linecap", "round");
            line->SetAttribute("stroke", ls.stroke);
            line->SetAttribute("stroke-width", svg_general(ls.width).c_str());
        }
        // Recorded even when no line was drawn, since the facet across the edge relies on finding
        // it.
        drawn.insert(&h);
    }
}

}  // namespace

SvgGradient facet_gradient(const std::vector<vector2dT>& points, const std::vector<double>& values,
                           bool front) {
    SvgGradient out;
    const std::size_t n = std::min({points.size(), values.size(), std::size_t{3}});
    if (n == 0) return out;
    double v[3] = {0, 0, 0};
    // A value that is not finite counts as 0, which keeps the comparisons below meaningful.
    for (std::size_t i = 0; i < n; ++i) v[i] = std::isfinite(values[i]) ? values[i] : 0.0;
    std::size_t lo = 0;
    for (std::size_t i = 1; i < n; ++i)
        if (v[i] < v[lo]) lo = i;
    // Among equal lightest values corner 1 comes before corner 0, then 2.
    std::size_t hi = n > 1 ? 1 : 0;
    for (std::size_t i : {std::size_t{0}, std::size_t{2}})
        if (i < n && v[i] > v[hi]) hi = i;
    // The plain answer, from darkest to lightest corner, is set before the direction is worked
    // out, so each early return below leaves a usable gradient.
    out.start = points[lo];
    out.end = points[hi];
    out.low = v[lo];
    out.high = v[hi];
    // Fewer than three corners, or one value everywhere: nothing to follow.
    if (n < 3 || v[hi] == v[lo]) return out;

    // The gradient of the linear function taking the three values at the
    // three points: the sum over the corners of the inward unit normal of the
    // opposite side, times value / height.
    const double s = front ? 1 : -1;
    // Example for a front facet: points (0, 0), (10, 0), (0, 10) with values 0, 1, 0.5. Corner 1
    // adds (0.1, 0) and corner 2 adds (0, 0.05), so g is (0.1, 0.05). Projecting corner 1 on that
    // direction puts the end at (8, 4), where the function is 0.8 + 0.2 = 1.
    vector2dT g{0, 0};
    for (std::size_t i = 0; i < 3; ++i) {
        const vector2dT& pi = points[i];
        const vector2dT& pj = points[(i + 1) % 3];
        const vector2dT& pk = points[(i + 2) % 3];
        const vector2dT e = pk - pj;
        vector2dT normal{-s * e.y, s * e.x};
        const double len = normal.abs();
        if (len > 0) {
            normal = normal / len;
            // height carries the sign of normal, so normal / height points toward corner i
            // whichever way the side runs.
            const double height = (pi - pj).dot(normal);
            // Corners in one line: there is no such function.
            if (height == 0) return out;
            g += normal * (v[i] / height);
        } else {
            // Corners j and k coincide, so there is no normal to divide by.
            g += (pi - pj) * v[i];
        }
    }
    const double len = g.abs();
    // Written as !(len > 0) so that NaN is caught together with zero.
    if (!(len > 0) || !std::isfinite(len)) return out;
    const vector2dT u = g / len;
    // Values are constant across the gradient direction, so the foot of the perpendicular from the
    // lightest corner has that corner's value.
    const vector2dT end = out.start + u * ((points[hi] - out.start).dot(u));
    if (finite(end)) out.end = end;
    return out;
}

int grey_level(double value) {
    if (!std::isfinite(value)) return 0;
    const double level = std::floor(value * 256);
    constexpr double limit = std::numeric_limits<int>::max();
    // Clamped before the cast, because converting a double outside the range of int is undefined.
    // Levels below 0 or above 255 pass through: 1.5 gives 384.
    return static_cast<int>(std::clamp(level, -limit, limit));
}

std::string svg_fixed(double value) { return to_text(value, std::chars_format::fixed, 6); }

std::string svg_general(double value) { return to_text(value, std::chars_format::general, 17); }

void set_stop_offset(tinyxml2::XMLElement* stop, int n) { stop->SetAttribute("offset", n); }

std::string svg_document(const Model& model, const SvgCamera& camera, const SvgStyle& style) {
    std::list<const Face*> order;
    std::vector<FacetPicture> pictures;
    std::unordered_map<const Face*, std::size_t> picture_index;
    pictures.reserve(model.facelist.size());
    picture_index.reserve(model.facelist.size());
    for (const Face& f : model.facelist) {
        order.push_back(&f);
        // Sorting moves the pointers in order but not the pictures, so each facet's picture is
        // found again by its address.
        picture_index.emplace(&f, pictures.size());
        pictures.push_back(picture_of(f, camera));
    }
    order_facets(order, camera.projection, camera.modelview);

    tinyxml2::XMLDocument doc;
    doc.InsertEndChild(doc.NewDeclaration(R"(xml version="1.0" encoding ="UTF-8" standalone="no")"));
    doc.InsertEndChild(doc.NewUnknown(
        "DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\"\n \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\""));
    tinyxml2::XMLElement* svg = doc.NewElement("svg");
    doc.InsertEndChild(svg);
    svg->SetAttribute("width", svg_fixed(camera.viewport.width).c_str());
    svg->SetAttribute("height", svg_fixed(camera.viewport.height).c_str());
    svg->SetAttribute("version", "1.1");
    svg->SetAttribute("xmlns", "http://www.w3.org/2000/svg");
    tinyxml2::XMLElement* defs = svg->InsertNewChildElement("defs");

    std::size_t left_out = 0;
    for (const Face* f : order) {
        const FacetPicture& pic = pictures[picture_index.at(f)];
        if (pic.drawable) add_gradient(defs, pic, style);
        else ++left_out;
    }
    std::unordered_set<const Edge*> drawn;
    drawn.reserve(model.edgelist.size());
    for (const Face* f : order) {
        const FacetPicture& pic = pictures[picture_index.at(f)];
        if (pic.drawable) {
            add_facet(svg, pic, style, drawn);
        } else {
            // Its neighbours still draw the edges they share with it.
            for (const Edge* h : pic.loop) drawn.insert(h);
        }
    }
    if (left_out > 0) message("%zu facets not drawn: a corner lies behind the eye\n", left_out);

    tinyxml2::XMLPrinter printer(nullptr, false);
    doc.Print(&printer);
    // CStrSize counts the terminating zero, which must not end up in the file; max covers a size
    // of 0.
    return std::string(printer.CStr(), static_cast<std::size_t>(std::max(printer.CStrSize() - 1, 0)));
}

bool write_svg(const Model& model, const std::string& path, const SvgCamera& camera,
               const SvgStyle& style) {
    return write_file_bytes(path, svg_document(model, camera, style));
}

}  // namespace plm
