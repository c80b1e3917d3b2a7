// SVG drawing of a view of the folded form: every facet a polygon filled with
// a grey linear gradient that follows the view's shading, every crease a line
// coloured and weighted by its type, facets in painter's order.
//
// The writer knows nothing of the views: the caller gives the camera as plain
// matrices and a viewport, and the corner shading as a function. Numbers are
// written the same whatever the locale, and never as "nan" or "inf".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "files/projection.h"
#include "linalg/vector2d.h"
#include "model/model.h"

namespace tinyxml2 {
class XMLElement;
}

namespace plm {

// The window area drawn into, in pixels; y grows downwards.
struct SvgViewport {
    double x = 0, y = 0, width = 0, height = 0;
};

// The camera of the view drawn.
struct SvgCamera {
    ColumnMajor4 projection = identity4();
    ColumnMajor4 modelview = identity4();
    SvgViewport viewport;
};

// Grey value (1 is white) of the corner at h's head, h in its facet's loop,
// on the side shown: front when the facet faces the viewer. Without one every
// corner is white.
using SvgCornerGrey = std::function<double(const Edge& h, bool front)>;

struct SvgStyle {
    SvgCornerGrey corner_grey;
    bool show_flat_edges = true;  // lines on flat (facet-internal) edges
};

// The gradient of one facet from its corners' screen points and grey values:
// it runs from the darkest corner toward the lightest along the direction in
// which the values grow. Only the first three corners count. With fewer than
// three, corners in one line on screen, or one value at all corners, it ends
// at the lightest corner.
struct SvgGradient {
    vector2dT start, end;
    double low = 0, high = 0;  // grey at start and end
};
SvgGradient facet_gradient(const std::vector<vector2dT>& points, const std::vector<double>& values,
                           bool front);

// The colour level of a grey value: floor(value * 256), so white gives 256.
int grey_level(double value);

// Number texts of the document: "%f" and "%.17g" in the C locale.
std::string svg_fixed(double value);
std::string svg_general(double value);

void set_stop_offset(tinyxml2::XMLElement* stop, int n);

// The whole document. Facets with a corner in or behind the eye's plane,
// which the view clips away, are left out, with one console line.
std::string svg_document(const Model& model, const SvgCamera& camera, const SvgStyle& style);

// Writes the document to `path`; false, with one console line naming the
// path, when it could not be written.
bool write_svg(const Model& model, const std::string& path, const SvgCamera& camera,
               const SvgStyle& style);

}  // namespace plm
