// Points and lines of one diagram pass, drawn the way the GL render mode
// wants them.
//
// Picking reads a name per element, so in selection mode every primitive is
// drawn at once, under the name the caller loaded, exactly as given. The
// image needs no names: there the primitives are kept by size and drawn with
// one array call per size. A size change between two primitives makes the
// driver flush its vertices, and the diagrams alternate sizes from one
// element to the next (thin flat creases between creases), so drawing them
// one by one costs a flush per element.
//
// Sizes are drawn largest first, each in the order given. Primitives of one
// size keep their order; where a thin and a wide line meet (at a shared
// vertex, at equal depth) the thin one is on top.
#pragma once

#include <GL/gl.h>

#include <vector>

#include "linalg/vector2d.h"
#include "linalg/vector3d.h"
#include "view/shading.h"

namespace plm::gl {

class Batch {
public:
    enum class Kind { points, lines };

    // `immediate`: draw each primitive at once (selection mode, or the
    // element-by-element reference drawing); otherwise keep them for draw().
    // `textured` lines carry texture coordinates.
    Batch(Kind kind, bool immediate, bool textured = false);
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // The element the next primitives belong to: its pick name when drawn
    // at once, nothing in the image.
    void name(int id) const;

    void point(double size, const Rgb& c, const vector3dT<double>& p);
    void line(double width, const Rgb& c, const vector3dT<double>& a, const vector3dT<double>& b);
    void line(double width, const Rgb& c, const vector2dT& a, const vector2dT& b);
    // With the texture coordinates of both ends.
    void line(double width, const Rgb& c, const vector3dT<double>& a, const vector2dT& ta,
              const vector3dT<double>& b, const vector2dT& tb);

    // Draws what was kept (largest size first) and empties the batch; the
    // size is left at 1.
    void draw();

private:
    struct SizeClass {
        float size = 1;
        std::vector<float> positions;  // 3 per vertex
        std::vector<float> colors;     // 3 per vertex
        std::vector<float> tex;        // 2 per vertex, textured lines only
    };
    SizeClass& size_class(double size);
    void keep(SizeClass& s, const Rgb& c, const vector3dT<double>& p, const vector2dT* t);
    void set_size(double size) const;

    Kind kind_;
    bool immediate_;
    bool textured_;
    std::vector<SizeClass> classes_;
    std::size_t last_ = 0;  // the class used last: runs of one size are common
};

}  // namespace plm::gl
