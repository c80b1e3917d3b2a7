// A canvas's view handed to the SVG writer: the orthographic views show the
// model as their names say, the facets are shaded as the canvas shades them,
// and "View + Authographic" writes four files of finite numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/svg_view.h"
#include "files/fold_reader.h"
#include "tests/support/fixtures_dir.h"
#include "tests/support/message_capture.h"
#include "tests/support/model_fixtures.h"
#include "tests/support/svg_checks.h"

using namespace plm;
using plm::test::Vec3;

namespace {

namespace fs = std::filesystem;

std::unique_ptr<Model> flat_miura() {
    test::MessageCapture quiet;
    return test::miura_ori(3, 3, 0);
}

// A flat n by n grid of unit squares in z = 0 centred on the origin, each
// split along a diagonal.
std::unique_ptr<Model> flat_grid(int n) {
    std::vector<Vec3> pos;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) pos.push_back({i - n / 2.0, j - n / 2.0, 0});
    std::vector<std::vector<int>> faces;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
            faces.push_back({a, b, c});
            faces.push_back({a, c, d});
        }
    test::MessageCapture quiet;
    return test::build_model(pos, faces);
}

// A canvas looking at the model's centre from straight above it.
void look_down_at(CanvasState& canvas, Model& m) {
    canvas.center_view(&m, 1);
    canvas.view().eye.x = canvas.view().center.x;
    canvas.view().eye.y = canvas.view().center.y;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(SvgView, OrthographicViewsShowTheModelAsNamed) {
    auto m = flat_miura();
    CanvasState canvas;
    look_down_at(canvas, *m);
    const Vec3 c = canvas.view().center;
    canvas.view().azimuth = 37;  // the canvas's own turn does not carry over
    canvas.view().tilt = 12;
    struct Expect {
        Vec3 right, up, toward_viewer;
    };
    const Expect expected[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},   // top
        {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},  // front: looking along +y
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},   // right: looking from +x
    };
    for (std::size_t k = 0; k < orthographic_views.size(); ++k) {
        const OrthographicView& o = orthographic_views[k];
        SCOPED_TRACE(o.name);
        const SvgCamera cam = svg_camera(orthographic_view_matrices(canvas.view(), o, *m),
                                         {0, 0, orthographic_view_size, orthographic_view_size});
        auto ndc = [&](const Vec3& p) { return ndc_point(cam.projection, cam.modelview, p); };
        const Vec3 o0 = ndc(c);
        const Vec3 r = ndc(c + expected[k].right) - o0;
        const Vec3 u = ndc(c + expected[k].up) - o0;
        const Vec3 t = ndc(c + expected[k].toward_viewer) - o0;
        EXPECT_GT(r.x, 0);
        EXPECT_NEAR(r.y, 0, 1e-12);
        EXPECT_GT(u.y, 0);
        EXPECT_NEAR(u.x, 0, 1e-12);
        // Straight toward the viewer: nearer (smaller depth), and no shift on
        // screen, as an orthographic view keeps parallel lines parallel.
        EXPECT_LT(t.z, 0);
        EXPECT_NEAR(t.x, 0, 1e-12);
        EXPECT_NEAR(t.y, 0, 1e-12);
    }
    EXPECT_EQ(canvas.view().azimuth, 37);
    EXPECT_EQ(canvas.view().tilt, 12);
    EXPECT_TRUE(canvas.view().perspective);
}

TEST(SvgView, FlatSheetIsShadedAsTheCanvasShadesIt) {
    // A flat corner is fully open, so its colour is paper blended toward
    // light by the light falling on the side shown: (1 + n.l) / 2 in front,
    // (1 - n.l) / 2 behind, with n = (0, 0, 1) and l = (-1, 2, 5) / sqrt(30).
    auto m = flat_miura();
    CanvasState canvas;
    look_down_at(canvas, *m);
    const double nl = 5 / std::sqrt(30.0);
    struct Case {
        OrthographicView view;
        const char* id_prefix;
        double grey;
    };
    const Case cases[] = {
        {{"top", 0, 0, "_T."}, "t_face_", 0.9 + 0.1 * (1 + nl) / 2},
        {{"bottom", 0, 180, "_B."}, "b_face_", 0.9 + 0.1 * (1 - nl) / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view.name);
        const SvgCamera cam = svg_camera(orthographic_view_matrices(canvas.view(), c.view, *m),
                                         {0, 0, orthographic_view_size, orthographic_view_size});
        std::string text;
        {
            test::MessageCapture quiet;
            text = svg_document(*m, cam, {svg_corner_grey(canvas), true});
        }
        const test::ParsedSvg p(text);
        const auto gradients = p.all("linearGradient");
        ASSERT_EQ(gradients.size(), m->facelist.size());
        const std::string colour = "rgb(" + std::to_string(static_cast<int>(c.grey * 256)) + "," +
                                   std::to_string(static_cast<int>(c.grey * 256)) + "," +
                                   std::to_string(static_cast<int>(c.grey * 256)) + ")";
        for (const auto* g : gradients) {
            EXPECT_EQ(std::string(g->Attribute("id")).rfind(c.id_prefix, 0), 0u) << g->Attribute("id");
            for (const auto* stop : test::svg_elements(g, "stop")) EXPECT_EQ(stop->Attribute("stop-color"), colour);
        }
    }
}

TEST(SvgView, ViewAndOrthographicViewsWriteFourFilesOfNumbers) {
    auto m = flat_grid(4);
    CanvasState canvas;
    look_down_at(canvas, *m);
    canvas.view().tilt = 50;
    const std::size_t records = canvas.history.size();
    const fs::path dir = fs::temp_directory_path() / ("plm_svg_view_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "sheet.svg").string();
    {
        test::MessageCapture quiet;
        ASSERT_TRUE(export_svg_with_orthographic_views(*m, path, canvas, ViewSwitches{}, {0, 0, 800, 600}));
    }
    EXPECT_EQ(canvas.history.size(), records);
    EXPECT_EQ(canvas.view().tilt, 50);

    struct File {
        const char* name;
        const char* width;
        const char* height;
    };
    for (const File f : {File{"sheet.svg", "800.000000", "600.000000"}, File{"sheet_T.svg", "1024.000000", "1024.000000"},
                         File{"sheet_F.svg", "1024.000000", "1024.000000"},
                         File{"sheet_R.svg", "1024.000000", "1024.000000"}}) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(fs::exists(dir / f.name));
        const std::string text = read_file(dir / f.name);
        test::expect_svg_numbers_finite(text);
        const test::ParsedSvg p(text);
        ASSERT_NE(p.svg, nullptr);
        EXPECT_STREQ(p.svg->Attribute("width"), f.width);
        EXPECT_STREQ(p.svg->Attribute("height"), f.height);
        EXPECT_EQ(p.all("polygon").size(), m->facelist.size());
    }
    // Seen edge-on from the front, the sheet through the origin is one line
    // across the middle of the picture: every facet's corners in one line.
    const test::ParsedSvg front(read_file(dir / "sheet_F.svg"));
    for (const auto* polygon : front.all("polygon")) {
        std::istringstream points(polygon->Attribute("points"));
        std::string pair;
        while (points >> pair) EXPECT_EQ(pair.substr(pair.find(',') + 1), "512.000000");
    }
    fs::remove_all(dir);
}

// Where an extra view puts the model: how many vertices fall outside the
// picture, and how far the box's centre lies from the picture's middle.
struct Framing {
    std::size_t outside = 0, vertices = 0;
    double centre_off = 0;  // pixels
};

Framing framing(const Model& m, const ViewState& view, const OrthographicView& o) {
    const SvgCamera cam = svg_camera(orthographic_view_matrices(view, o, m),
                                     {0, 0, orthographic_view_size, orthographic_view_size});
    auto pixel = [&](const Vec3& p) {
        const Vec3 q = ndc_point(cam.projection, cam.modelview, p);
        return Vec3{(q.x + 1) / 2 * orthographic_view_size, (1 - q.y) / 2 * orthographic_view_size, q.z};
    };
    Framing f;
    Vec3 lo{HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi{-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (const Vert& v : m.vertlist) {
        const Vec3 p = pixel(v.pos);
        ++f.vertices;
        f.outside += !(p.x >= 0 && p.x <= orthographic_view_size && p.y >= 0 && p.y <= orthographic_view_size &&
                       p.z >= -1 && p.z <= 1);
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], v.pos[i]);
            hi[i] = std::max(hi[i], v.pos[i]);
        }
    }
    const Vec3 c = pixel((lo + hi) / 2);
    f.centre_off = std::hypot(c.x - orthographic_view_size / 2, c.y - orthographic_view_size / 2);
    return f;
}

// Each extra view turns the model about the centre of its box and shows all
// of it in the middle of the picture, wherever the model lies and however the
// canvas is zoomed, moved and turned.
TEST(SvgView, OrthographicViewsFrameTheWholeModel) {
    auto shifted = [](test::Sheet sheet, const Vec3& by) {
        for (Vec3& p : sheet.pos) p = p + by;
        test::MessageCapture quiet;
        return test::build_model(sheet);
    };
    struct Case {
        const char* name;
        std::unique_ptr<Model> model;
        double zoom;
        Vec3 pan;  // added to the canvas's eye and centre
    };
    Case cases[] = {
        {"flat sheet far from the origin", shifted(test::miura_ori_sheet(3, 3, 0), {100, 40, 7}), 1, {0, 0, 0}},
        {"folded sheet below the origin", shifted(test::miura_ori_sheet(4, 2, 1.2), {-20, -30, -15}), 1, {0, 0, 0}},
        {"canvas zoomed in and moved", shifted(test::miura_ori_sheet(4, 4, 0.6), {5, 5, 5}), 3, {2, -1, 0}},
        {"at the origin, zoomed out", test::miura_ori(2, 2, 0.9), 0.4, {0, 0, 0}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasState canvas;
        look_down_at(canvas, *c.model);
        canvas.view().zoom = c.zoom;
        canvas.view().eye = canvas.view().eye + c.pan;
        canvas.view().center = canvas.view().center + c.pan;
        canvas.view().azimuth = 25;
        canvas.view().tilt = 60;
        for (const OrthographicView& o : orthographic_views) {
            SCOPED_TRACE(o.name);
            const Framing f = framing(*c.model, canvas.view(), o);
            EXPECT_EQ(f.outside, 0u);
            EXPECT_LT(f.centre_off, 1e-6);
        }
    }
}

// The same for the real files, each centred on the canvas as loading does.
TEST(SvgView, OrthographicViewsFrameEveryFixture) {
    PLM_REQUIRE_FIXTURES();
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(test::fixtures_dir() + "/fold")) names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    int views = 0, cropped = 0, empty = 0;
    for (const std::string& name : names) {
        Model m;
        {
            test::MessageCapture quiet;
            if (!load_fold(m, name).ok || m.facelist.empty()) continue;
        }
        CanvasState canvas;
        canvas.center_view(&m, 1);
        for (const OrthographicView& o : orthographic_views) {
            const Framing f = framing(m, canvas.view(), o);
            ++views;
            cropped += f.outside > 0;
            empty += f.outside == f.vertices;
            EXPECT_EQ(f.outside, 0u) << name << ", " << o.name << ": " << f.outside << " of " << f.vertices
                                     << " vertices outside the picture";
        }
    }
    EXPECT_GT(views, 30);
    EXPECT_EQ(cropped, 0) << cropped << " of " << views << " views crop the model, " << empty << " show none of it";
}

TEST(SvgView, OrthographicFileNames) {
    struct Case {
        const char* path;
        const char* suffix;
        const char* expected;
    };
    const Case cases[] = {
        {"x.svg", "_T.", "x_T.svg"},
        {"/home/u/render.v2.svg", "_F.", "/home/u/render.v2_F.svg"},
        {"/home/u.d/render", "_R.", "/home/u.d/render_R"},
        {"render", "_T.", "render_T"},
        {"a.b\\c", "_T.", "a_T.b\\c"},  // a backslash is part of the file name
    };
    for (const Case& c : cases) EXPECT_EQ(orthographic_path(c.path, c.suffix), c.expected) << c.path;
}

}  // namespace
