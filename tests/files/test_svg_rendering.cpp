// The SVG drawing as a browser paints it: where a near facet overlaps a far
// one, the picture shows the near facet. Needs headless Chromium; skipped
// without it.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "files/svg_export.h"
#include "tests/support/message_capture.h"
#include "tests/support/model_fixtures.h"
#include "tests/support/plain_camera.h"

using namespace plm;
using plm::test::Vec3;

namespace {

namespace fs = std::filesystem;

bool chromium_present() { return std::system("command -v chromium > /dev/null 2>&1") == 0; }

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    int grey_at(int x, int y) const {
        const std::size_t k = 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x));
        return (rgb[k] + rgb[k + 1] + rgb[k + 2]) / 3;
    }
};

bool read_png(const std::string& path, Picture& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
}

// Paints the file at its own size into a PNG with headless Chromium.
bool render(const fs::path& svg, const fs::path& png, int width, int height) {
    const fs::path profile = svg.parent_path() / "profile";
    const std::string command =
        "timeout 120 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
        "--disable-background-networking --disable-component-update --disable-sync --hide-scrollbars "
        "--force-device-scale-factor=1 --user-data-dir=" + profile.string() + " --screenshot=" + png.string() +
        " --window-size=" + std::to_string(width) + "," + std::to_string(height) + " file://" +
        svg.string() + " > " + (svg.parent_path() / "chromium.log").string() + " 2>&1";
    return std::system(command.c_str()) == 0 && fs::exists(png);
}

// Depth of the triangle f at NDC point (x, y); false when the point is not
// inside it.
bool depth_at(const Face& f, const test::PlainCamera& cam, double x, double y, double& depth) {
    Vec3 p[3];
    const Edge* h = f.edge;
    for (int k = 0; k < 3; ++k, h = h->next) p[k] = ndc_point(cam.projection, cam.modelview, h->vert->pos);
    const double det = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
    if (std::abs(det) < 1e-12) return false;
    const double l1 = ((x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (y - p[0].y)) / det;
    const double l2 = ((p[1].x - p[0].x) * (y - p[0].y) - (x - p[0].x) * (p[1].y - p[0].y)) / det;
    const double l0 = 1 - l1 - l2;
    if (l0 < 0 || l1 < 0 || l2 < 0) return false;
    depth = l0 * p[0].z + l1 * p[1].z + l2 * p[2].z;
    return true;
}

struct Scene {
    const char* name;
    std::unique_ptr<Model> model;
    test::PlainCamera camera;
};

// A large facet tilted in depth and a small one in front of its plane but
// farther by centroid: only the repair of the depth sort draws the small
// one last.
Scene tilted_pair() {
    test::MessageCapture quiet;
    auto m = test::build_model({{-1, -1, 0.9}, {1, -1, 0.9}, {0, 1, -0.9},
                                {-0.3, -0.9, 0.5}, {0.3, -0.9, 0.5}, {0, -0.6, 0.5}},
                               {{0, 1, 2}, {3, 4, 5}});
    return {"tilted pair", std::move(m), {identity4(), identity4()}};
}

// A square folded most of the way along its diagonal, seen from above and
// aside: the folded half lies over the other one.
Scene folded_square() {
    test::MessageCapture quiet;
    auto m = test::folded_square(2.8);
    return {"folded square", std::move(m), test::oblique_camera(20, 30, 3, {0.5, 0.5, 0})};
}

TEST(SvgRendering, NearFacetCoversFarFacetInThePicture) {
    if (!chromium_present()) GTEST_SKIP() << "chromium is not installed: the rendering check needs headless Chromium";
    const fs::path dir = fs::temp_directory_path() / ("plm_svg_render_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const int size = 240;
    Scene scenes[] = {tilted_pair(), folded_square()};
    for (Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        // A grey of its own for every facet, the same at all its corners.
        std::map<const Face*, double> grey;
        int k = 0;
        for (const Face& f : scene.model->facelist) grey[&f] = k++ % 2 == 0 ? 0.3 : 0.8;
        SvgCamera cam;
        cam.projection = scene.camera.projection;
        cam.modelview = scene.camera.modelview;
        cam.viewport = {0, 0, size, size};
        const SvgStyle style{[&](const Edge& h, bool) { return grey.at(h.face); }, true};
        const fs::path svg = dir / (std::string(scene.name).substr(0, 6) + ".svg");
        const fs::path png = dir / (std::string(scene.name).substr(0, 6) + ".png");
        {
            test::MessageCapture quiet;
            ASSERT_TRUE(write_svg(*scene.model, svg.string(), cam, style));
        }
        ASSERT_TRUE(render(svg, png, size, size)) << "chromium gave no picture; see " << dir;
        Picture pic;
        ASSERT_TRUE(read_png(png.string(), pic));
        ASSERT_EQ(pic.width, size);

        // The crease lines, in pixels, to keep the samples off.
        std::vector<std::pair<vector2dT, vector2dT>> lines;
        auto pixel = [&](const Vert* v) {
            const Vec3 p = ndc_point(cam.projection, cam.modelview, v->pos);
            return vector2dT{(p.x + 1) * size / 2, (1 - p.y) * size / 2};
        };
        for (const Edge& e : scene.model->edgelist)
            if (e.pair) lines.push_back({pixel(e.vert), pixel(e.pair->vert)});
        auto near_line = [&](const vector2dT& q) {
            for (const auto& [a, b] : lines) {
                const vector2dT d = b - a;
                const double t = std::clamp((q - a).dot(d) / d.abs2(), 0.0, 1.0);
                if ((a + d * t - q).abs() < 5) return true;
            }
            return false;
        };

        // At every sampled pixel inside two facets, the nearer one's grey.
        int checked = 0;
        for (int py = 2; py < size; py += 4)
            for (int px = 2; px < size; px += 4) {
                if (near_line({px + 0.5, py + 0.5})) continue;
                const double x = (px + 0.5) / size * 2 - 1, y = 1 - (py + 0.5) / size * 2;
                const Face* nearest = nullptr;
                double nearest_depth = 0;
                int covering = 0;
                for (const Face& f : scene.model->facelist) {
                    double d = 0;
                    if (!depth_at(f, scene.camera, x, y, d)) continue;
                    ++covering;
                    if (!nearest || d < nearest_depth) nearest = &f, nearest_depth = d;
                }
                if (covering < 2) continue;
                ++checked;
                const int expected = std::min(255, grey_level(grey.at(nearest)));
                EXPECT_NEAR(pic.grey_at(px, py), expected, 3) << "pixel " << px << ", " << py;
            }
        EXPECT_GT(checked, 3);
    }
    fs::remove_all(dir);
}

}  // namespace
