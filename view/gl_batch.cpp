/*
 * Sends points and lines to OpenGL either at once or through client arrays grouped by size. In the
 * second mode each primitive is appended to the class of its size, and draw() issues one array
 * call per class and then empties the batch. A batch that is never drawn therefore shows nothing
 * in that mode, while in immediate mode draw() only resets the size.
 */
#include "view/gl_batch.h"

#include <algorithm>

namespace plm::gl {

Batch::Batch(Kind kind, bool immediate, bool textured) : kind_(kind), immediate_(immediate), textured_(textured) {}

void Batch::name(int id) const {
    if (immediate_) glLoadName(static_cast<GLuint>(id));
}

void Batch::set_size(double size) const {
    if (kind_ == Kind::points) {
        glPointSize(static_cast<float>(size));
    } else {
        glLineWidth(static_cast<float>(size));
    }
}

Batch::SizeClass& Batch::size_class(double size) {
    const auto s = static_cast<float>(size);
    // The bounds test also covers the empty batch, where last_ is 0 and there is no class to look
    // at. Sizes are compared as floats, the form in which they are stored.
    if (last_ < classes_.size() && classes_[last_].size == s) return classes_[last_];
    for (std::size_t k = 0; k < classes_.size(); ++k) {
        if (classes_[k].size == s) {
            last_ = k;
            return classes_[k];
        }
    }
    last_ = classes_.size();
    SizeClass& added = classes_.emplace_back();
    added.size = s;
    return added;
}

// Each call appends one vertex to all the arrays in use, which must stay equally long because
// glDrawArrays walks them by a common index.
void Batch::keep(SizeClass& s, const Rgb& c, const vector3dT<double>& p, const vector2dT* t) {
    s.positions.insert(s.positions.end(),
                       {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
    s.colors.insert(s.colors.end(), {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b)});
    if (textured_) {
        // A textured batch needs an entry for each vertex, so one given without coordinates gets a
        // default pair.
        const vector2dT none;
        const vector2dT& at = t ? *t : none;
        s.tex.insert(s.tex.end(), {static_cast<float>(at.x), static_cast<float>(at.y)});
    }
}

void Batch::point(double size, const Rgb& c, const vector3dT<double>& p) {
    if (immediate_) {
        glPointSize(static_cast<float>(size));
        glColor3d(c.r, c.g, c.b);
        glBegin(GL_POINTS);
        glVertex3d(p.x, p.y, p.z);
        glEnd();
        return;
    }
    keep(size_class(size), c, p, nullptr);
}

void Batch::line(double width, const Rgb& c, const vector3dT<double>& a, const vector3dT<double>& b) {
    if (immediate_) {
        glLineWidth(static_cast<float>(width));
        glColor3d(c.r, c.g, c.b);
        glBegin(GL_LINES);
        glVertex3d(a.x, a.y, a.z);
        glVertex3d(b.x, b.y, b.z);
        glEnd();
        return;
    }
    // Both ends go into the class found once; looking up another size in between could grow
    // classes_ and leave this reference dangling.
    SizeClass& s = size_class(width);
    keep(s, c, a, nullptr);
    keep(s, c, b, nullptr);
}

void Batch::line(double width, const Rgb& c, const vector2dT& a, const vector2dT& b) {
    line(width, c, vector3dT<double>(a.x, a.y, 0), vector3dT<double>(b.x, b.y, 0));
}

void Batch::line(double width, const Rgb& c, const vector3dT<double>& a, const vector2dT& ta,
                 const vector3dT<double>& b, const vector2dT& tb) {
    if (immediate_) {
        glLineWidth(static_cast<float>(width));
        glColor3d(c.r, c.g, c.b);
        glBegin(GL_LINES);
        glTexCoord2d(ta.x, ta.y);
        glVertex3d(a.x, a.y, a.z);
        glTexCoord2d(tb.x, tb.y);
        glVertex3d(b.x, b.y, b.z);
        glEnd();
        return;
    }
    SizeClass& s = size_class(width);
    keep(s, c, a, &ta);
    keep(s, c, b, &tb);
}

void Batch::draw() {
    if (!immediate_ && !classes_.empty()) {
        // Sorting moves the classes, so last_ no longer points at the right one; it is reset below
        // together with the list.
        std::stable_sort(classes_.begin(), classes_.end(),
                         [](const SizeClass& x, const SizeClass& y) { return x.size > y.size; });
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        if (textured_) glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        for (const SizeClass& s : classes_) {
            set_size(s.size);
            glVertexPointer(3, GL_FLOAT, 0, s.positions.data());
            glColorPointer(3, GL_FLOAT, 0, s.colors.data());
            if (textured_) glTexCoordPointer(2, GL_FLOAT, 0, s.tex.data());
            // Three floats make a vertex: two lines give 12 floats and a count of 4.
            glDrawArrays(kind_ == Kind::points ? GL_POINTS : GL_LINES, 0,
                         static_cast<GLsizei>(s.positions.size() / 3));
        }
        if (textured_) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        classes_.clear();
        last_ = 0;
    }
    set_size(1);
}

}  // namespace plm::gl
