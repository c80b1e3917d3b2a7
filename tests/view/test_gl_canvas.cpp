// The GL canvas on the virtual screen: depth buffer, the GL camera against the
// plain numbers, textures, and mouse input through real window events.
#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/log.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "model/geometry.h"
#include "tests/support/model_fixtures.h"
#include "tests/view/gl_test_harness.h"
#include "view/gl_texture.h"

using namespace plm;
using plm::test::fresh_canvas;
using plm::test::TestHost;

namespace {

// GL writes sixteen doubles in column-major order straight into the array. The later comparison
// goes index by index, so Mat4 has to use the same layout. A GL context must be current.
Mat4 gl_matrix(GLenum which) {
    Mat4 m;
    glGetDoublev(which, m.m.data());
    return m;
}

// The tolerance is absolute for entries up to 1 and relative above that: an entry of 50 may differ
// by 1e-4.
void expect_mat_near(const Mat4& gl, const Mat4& plain, const char* what) {
    for (int k = 0; k < 16; ++k) {
        // GL keeps single precision.
        EXPECT_NEAR(gl.m[k], plain.m[k], 2e-6 * std::max(1.0, std::abs(plain.m[k]))) << what << " [" << k << "]";
    }
}

TEST(GlCanvas, HasADepthBufferAndTwoBuffers) {
    TestHost host;
    fresh_canvas(host);
    // Starting from 0 and GL_FALSE makes a query that writes nothing fail the test.
    GLint depth = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    EXPECT_GT(depth, 0);
    GLboolean doubled = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &doubled);
    EXPECT_TRUE(doubled);
}

TEST(GlCanvas, GlMatricesEqualThePlainNumbers) {
    TestHost host;
    host.model = plm::test::miura_ori(3, 2, 0.7);
    // The plain calculation below takes its extent from mode_box, so the boxes are brought up to
    // date before any case runs.
    update_bounding_boxes(*host.model);
    struct Case {
        DiagramMode mode;
        double zoom, azimuth, tilt;
        bool perspective, orthographic, with_matrix;
    };
    const Case cases[] = {
        {DiagramMode::folded_form, 1, 0, 0, true, false, false},
        {DiagramMode::folded_form, 1.7, 30, 50, true, false, true},
        {DiagramMode::folded_form, 0.8, -75, 120, false, true, false},
        {DiagramMode::folded_form, 1, 10, 10, false, false, false},
        {DiagramMode::crease_pattern, 1.3, 45, 80, true, false, true},
        {DiagramMode::force_diagram, 1, 200, -30, true, false, false},
    };
    // A shift and a turn do not commute, so multiplying in the wrong order or transposing the
    // matrix would show up in the modelview comparison.
    const Mat4 extra = translation_matrix({0.3, -0.2, 0.1}) * rotation_matrix(20, {1, 1, 0});
    for (const Case& c : cases) {
        pliGLCanvas& canvas = fresh_canvas(host);
        canvas.mode = c.mode;
        // This is a reference into the canvas's current record, so the assignments below set the
        // camera that setup_view reads.
        ViewState& v = canvas.view();
        v.zoom = c.zoom;
        v.azimuth = c.azimuth;
        v.tilt = c.tilt;
        v.perspective = c.perspective;
        v.orthographic = c.orthographic;
        v.eye = {0.4, -0.3, 3};
        v.center = {0.1, 0.2, -0.1};
        const Mat4* m = c.with_matrix ? &extra : nullptr;
        // Both stacks start from the identity, so the matrices read back hold what setup_view
        // produced and nothing left over from the previous case.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        canvas.setup_view(m);

        GLint vp[4];
        glGetIntegerv(GL_VIEWPORT, vp);
        // The copy is taken after setup_view has run and so starts from the eye the canvas ended
        // with. Equal eye.z afterwards means that a second calculation from that state arrives at
        // the same distance.
        ViewState plain = v;
        const ViewMatrices vm = setup_view_matrices(plain, c.mode, view_extent(mode_box(*host.model, c.mode)),
                                                    vp[2], vp[3], m);
        EXPECT_EQ(plain.eye.z, v.eye.z);
        expect_mat_near(gl_matrix(GL_PROJECTION_MATRIX), vm.projection, "projection");
        expect_mat_near(gl_matrix(GL_MODELVIEW_MATRIX), vm.modelview, "modelview");
    }
}

TEST(GlCanvas, SetupViewWithoutModelKeepsTheCallersMatrices) {
    TestHost host;
    pliGLCanvas& canvas = fresh_canvas(host);
    // The unequal scales in x and y stand out against an identity, so a projection reset inside
    // setup_view could not go unnoticed. With no model, the eye distance is expected to stay at 3
    // as well.
    const Mat4 pick = scale_matrix(3, 4, 1);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(pick.data());
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    canvas.setup_view();
    expect_mat_near(gl_matrix(GL_PROJECTION_MATRIX), pick, "projection");
    expect_mat_near(gl_matrix(GL_MODELVIEW_MATRIX), Mat4::identity(), "modelview");
    EXPECT_EQ(canvas.view().eye.z, 3);
}

// The buffer must hold exactly 3 * w * h bytes: the copy runs to the end of rgb and does not check
// it against the image. The handlers come first because wxImage cannot write a PNG without its
// handler.
bool save_image(const std::string& path, int w, int h, const std::vector<unsigned char>& rgb) {
    plm::ensure_image_handlers();
    wxImage image(w, h);
    std::copy(rgb.begin(), rgb.end(), image.GetData());
    return image.SaveFile(path, wxBITMAP_TYPE_PNG);
}

bool save_plain(const std::string& path, int w, int h) {
    return save_image(path, w, h, std::vector<unsigned char>(static_cast<std::size_t>(3 * w * h), 128));
}

// Counts every log record: a failed load must not raise a message box.
class CountingLog : public wxLog {
public:
    int records = 0;

protected:
    // The base class is not called, so a record is counted and goes no further; no text is
    // formatted or shown.
    void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override { ++records; }
};

TEST(GlCanvasTexture, LoadTable) {
    ASSERT_TRUE(save_plain("t.PNG", 8, 8));
    ASSERT_TRUE(save_plain("wide.png", 200, 100));
    ASSERT_TRUE(save_plain("odd.png", 150, 100));
    // The temporary stream is destroyed at the end of the statement, which closes the file before
    // anything tries to load it.
    std::ofstream("x.png") << "this is not an image";
    // The log is installed after the files are written, so it counts records from the loading
    // phase and not from saving.
    auto* log = new CountingLog;
    wxLog* previous = wxLog::SetActiveTarget(log);

    struct Case {
        const char* path;
        bool loads;
        double s, t;
    };
    // A failed load leaves the scale at 1 by 1. For a successful one the repeat count 4 goes to
    // the shorter way round: 200 by 100 gives s = 4 and t = 4 * 200 / 100 = 8, and 150 by 100
    // gives t = 6.
    const Case cases[] = {
        {"t.PNG", false, 1, 1},   // the extension is case-sensitive
        {"missing.png", false, 1, 1},
        {"x.png", false, 1, 1},
        {"wide.png", true, 4, 8},
        {"odd.png", true, 4, 6},
    };
    TestHost host;
    for (const Case& c : cases) {
        pliGLCanvas& canvas = fresh_canvas(host);
        EXPECT_EQ(canvas.load_texture(c.path, 4), c.loads) << c.path;
        EXPECT_DOUBLE_EQ(canvas.tex_scale.x, c.s) << c.path;
        EXPECT_DOUBLE_EQ(canvas.tex_scale.y, c.t) << c.path;
    }
    // Records still held back are delivered before the count is read.
    wxLog::FlushActive();
    EXPECT_EQ(log->records, 0);
    // The old target goes back before the delete, otherwise wxWidgets would keep a pointer to a
    // destroyed log.
    wxLog::SetActiveTarget(previous);
    delete log;
}

TEST(GlCanvasTexture, RowsWithoutPaddingReadBackUnchanged) {
    // One pixel wide: rows of 3 bytes, which a 4-byte row alignment would skew.
    ASSERT_TRUE(save_image("tiny.png", 1, 2, {255, 0, 0, 0, 0, 255}));
    TestHost host;
    pliGLCanvas& canvas = fresh_canvas(host);
    ASSERT_TRUE(canvas.load_texture("tiny.png", 4));
    // For an image taller than wide the scale grows in s instead: 4 * 2 / 1 = 8, while t stays 4.
    EXPECT_DOUBLE_EQ(canvas.tex_scale.x, 8);
    EXPECT_DOUBLE_EQ(canvas.tex_scale.y, 4);
    // The filler 1 occurs nowhere in the expected bytes, so a texel that was not written back is
    // noticed.
    unsigned char texels[6] = {1, 1, 1, 1, 1, 1};
    glBindTexture(GL_TEXTURE_2D, 0);
    // With the default pack alignment of 4 the second row would start at byte 4 and end past this
    // six-byte array. Alignment 1 keeps the rows three bytes apart.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
    const unsigned char want[6] = {255, 0, 0, 0, 0, 255};
    EXPECT_TRUE(std::equal(texels, texels + 6, want));
}

TEST(GlCanvasTexture, PaperTextureIsTriedOnce) {
    TestHost host;
    pliGLCanvas& canvas = fresh_canvas(host);
    canvas.texture_loaded = false;
    canvas.init_texture();  // no "./papertexture.png" here
    // The flag records that loading was attempted, not that it succeeded; the scale of 1 shows
    // that no image came in.
    EXPECT_TRUE(canvas.texture_loaded);
    EXPECT_EQ(canvas.tex_scale.x, 1);

    ASSERT_TRUE(save_plain("papertexture.png", 64, 32));
    // The file exists by now, yet the set flag keeps init_texture from looking again.
    canvas.init_texture();  // already tried
    EXPECT_EQ(canvas.tex_scale.x, 1);
    canvas.texture_loaded = false;
    // Clearing the flag allows a new attempt, and render makes it by itself. The 64 by 32 image
    // then gives 4 and 4 * 64 / 32 = 8.
    canvas.render();
    EXPECT_TRUE(canvas.texture_loaded);
    EXPECT_DOUBLE_EQ(canvas.tex_scale.x, 4);
    EXPECT_DOUBLE_EQ(canvas.tex_scale.y, 8);
    // Removed so that a later test in the same directory does not find a paper texture.
    std::filesystem::remove("papertexture.png");
}

// The fields are filled in directly. right_held matters for motion events, which carry the button
// state along with the position.
wxMouseEvent mouse(wxEventType type, int x, int y, bool right_held = false) {
    wxMouseEvent e(type);
    e.m_x = x;
    e.m_y = y;
    e.m_rightDown = right_held;
    return e;
}

TEST(GlCanvasEvents, WheelAndRightDragMoveTheCamera) {
    TestHost host;
    host.model = plm::test::flat_square_with_diagonal();
    pliGLCanvas& canvas = fresh_canvas(host);
    // This refers to state that outlives a single canvas, so it is reset to keep an earlier test
    // from influencing this one.
    previous_shift() = false;

    wxMouseEvent wheel = mouse(wxEVT_MOUSEWHEEL, 10, 10);
    // Rotation over delta gives one notch, which takes the zoom from 1 to 1.1 and adds one record
    // to the history.
    wheel.m_wheelRotation = 120;
    wheel.m_wheelDelta = 120;
    canvas.HandleWindowEvent(wheel);
    EXPECT_NEAR(canvas.view().zoom, 1.1, 1e-12);
    EXPECT_EQ(canvas.history.size(), 2u);

    // The wheel delta stays at its default 0 here, so rotation over delta has no value; the event
    // must change neither zoom nor history.
    wxMouseEvent blank = mouse(wxEVT_MOUSEWHEEL, 10, 10);  // no notch size
    blank.m_wheelRotation = 120;
    canvas.HandleWindowEvent(blank);
    EXPECT_NEAR(canvas.view().zoom, 1.1, 1e-12);
    EXPECT_EQ(canvas.history.size(), 2u);

    const int w = canvas.GetClientSize().x;
    wxMouseEvent down = mouse(wxEVT_RIGHT_DOWN, 0, 0, true);
    canvas.HandleWindowEvent(down);
    wxMouseEvent drag = mouse(wxEVT_MOTION, w / 4, 0, true);
    canvas.HandleWindowEvent(drag);
    wxMouseEvent up = mouse(wxEVT_RIGHT_UP, w / 4, 0);
    canvas.HandleWindowEvent(up);
    // A full window width turns the camera by 120 degrees. The expected value repeats the integer
    // division: with w = 402 the drag is 100 pixels and the angle 120 * 100 / 402, not exactly 30.
    EXPECT_NEAR(canvas.view().azimuth, 120.0 * (w / 4) / w, 1e-9);
    // After the button is released the base equals the reached angle, so the next drag can
    // continue from there.
    EXPECT_NEAR(canvas.view().azimuth_base, canvas.view().azimuth, 1e-12);
    EXPECT_EQ(canvas.mouse_point.x, w / 4);
}

TEST(GlCanvasEvents, MouseEventsNumberTheModelOnlyAfterAChangeOfConnectivity) {
    TestHost host;
    host.model = plm::test::flat_square_with_diagonal();
    Model& m = *host.model;
    pliGLCanvas& canvas = fresh_canvas(host);
    auto move = [&](int x) {
        wxMouseEvent e = mouse(wxEVT_MOTION, x, 10);
        canvas.HandleWindowEvent(e);
    };
    move(10);
    // A value assign_ids overwrites, to see whether it ran.
    m.vertlist.front().id_var = 12345;
    // These moves leave the topology counter alone, so the marker must survive them.
    move(11);
    move(12);
    EXPECT_EQ(m.vertlist.front().id_var, 12345);
    // Raising the counter by hand stands in for an edit of the connectivity; the next mouse event
    // has to renumber.
    ++m.revision.topology;
    move(13);
    EXPECT_NE(m.vertlist.front().id_var, 12345);
}

TEST(GlCanvasEvents, TypedKeysGoToTheHost) {
    TestHost host;
    pliGLCanvas& canvas = fresh_canvas(host);
    wxKeyEvent key(wxEVT_CHAR);
    key.m_keyCode = 'f';
    canvas.HandleWindowEvent(key);
    EXPECT_EQ(host.keys, 1);
}

TEST(GlCanvas, CopyViewTakesTheHistoryButNotTheWindow) {
    TestHost host;
    pliGLCanvas& canvas = fresh_canvas(host);
    canvas.push_view();
    canvas.view().azimuth = 33;
    canvas.push_view();
    // The undo leaves three records with the cursor on the middle one, so a copy that simply went
    // to the last record would fail the index check below.
    canvas.undo_view();
    // Built with a null host, so the host found after copy_view must have come from the copied
    // canvas. The GL context is the part that stays the window's own.
    pliGLCanvas other(canvas.GetParent(), nullptr, "scratch");
    other.Hide();
    other.copy_view(canvas);
    EXPECT_EQ(other.host, &host);
    EXPECT_EQ(other.current_index(), 1u);
    EXPECT_EQ(other.view().azimuth, 33);
    other.view().azimuth = 1;
    EXPECT_EQ(canvas.view().azimuth, 33);
    EXPECT_NE(other.context, canvas.context);
}

}  // namespace
