// The SVG drawing as a browser paints it: where a near facet overlaps a far
// one, the picture shows the near facet. Needs headless Chromium; skipped
// without it. The sweep over the real files also needs the fixtures folder.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <iostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "files/fold_reader.h"
#include "files/svg_export.h"
#include "tests/support/fixtures_dir.h"
#include "tests/support/message_capture.h"
#include "tests/support/svg_checks.h"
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

// ---- the painter's order of the real files against a depth buffer ----

// Every facet painted in a colour of its own, so that the picture says which
// facet shows at each pixel: 30 levels per channel, 8 apart, far from white.
std::string facet_colour(std::size_t k) {
    auto level = [](std::size_t q) { return std::to_string(4 + 8 * q); };
    return "rgb(" + level(k % 30) + "," + level(k / 30 % 30) + "," + level(k / 900 % 30) + ")";
}

// The facet a pixel's colour names, or -1 (white, or no such colour).
long facet_of_colour(const unsigned char* rgb) {
    long k = 0, scale = 1;
    for (int c = 0; c < 3; ++c, scale *= 30) {
        const long q = std::lround((rgb[c] - 4) / 8.0);
        if (q < 0 || q >= 30 || std::abs(rgb[c] - (4 + 8 * q)) > 3) return -1;
        k += q * scale;
    }
    return k;
}

// The nearest facet at each sample of a picture, two samples a pixel each
// way, with the depth of the next facet behind it there.
struct DepthPicture {
    static constexpr int per_pixel = 2;
    int size = 0;  // samples a side
    std::vector<long> facet;
    std::vector<double> nearest, behind;

    DepthPicture(const std::vector<const Face*>& faces, const test::PlainCamera& cam, int pixels)
        : size(pixels * per_pixel),
          facet(static_cast<std::size_t>(size) * size, -1),
          nearest(facet.size(), HUGE_VAL),
          behind(facet.size(), HUGE_VAL) {
        for (std::size_t k = 0; k < faces.size(); ++k) {
            std::vector<Vec3> p;
            const Edge* h = faces[k]->edge;
            do {
                const Vec3 q = ndc_point(cam.projection, cam.modelview, h->vert->pos);
                p.push_back({(q.x + 1) / 2 * size, (1 - q.y) / 2 * size, q.z});
                h = h->next;
            } while (h != faces[k]->edge && p.size() < 64);
            for (std::size_t j = 1; j + 1 < p.size(); ++j) fill(p[0], p[j], p[j + 1], static_cast<long>(k));
        }
    }

    void fill(const Vec3& a, const Vec3& b, const Vec3& c, long k) {
        const double det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (!(std::abs(det) > 1e-12)) return;
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
        const int x1 = std::min(size - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
        const int y1 = std::min(size - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
        for (int j = y0; j <= y1; ++j)
            for (int i = x0; i <= x1; ++i) {
                const double x = i + 0.5, y = j + 0.5;
                const double l1 = ((x - a.x) * (c.y - a.y) - (c.x - a.x) * (y - a.y)) / det;
                const double l2 = ((b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y)) / det;
                const double l0 = 1 - l1 - l2;
                if (l0 < 0 || l1 < 0 || l2 < 0) continue;
                const double z = l0 * a.z + l1 * b.z + l2 * c.z;
                const std::size_t at = static_cast<std::size_t>(j) * size + i;
                if (facet[at] == k) {
                    nearest[at] = std::min(nearest[at], z);
                } else if (z < nearest[at]) {
                    behind[at] = nearest[at];
                    nearest[at] = z;
                    facet[at] = k;
                } else {
                    behind[at] = std::min(behind[at], z);
                }
            }
    }

    // The facet that must show at the pixel, or -1 where the pixel is not
    // decided by one facet: near an outline of what shows (where the edges
    // are smoothed), or where two facets lie at one depth (layers of a flat
    // fold, which no depth order can tell apart).
    long clear_facet(int px, int py) const {
        long f = -2;
        for (int j = per_pixel * py - per_pixel; j < per_pixel * (py + 2); ++j)
            for (int i = per_pixel * px - per_pixel; i < per_pixel * (px + 2); ++i) {
                if (i < 0 || j < 0 || i >= size || j >= size) return -1;
                const std::size_t at = static_cast<std::size_t>(j) * size + i;
                if (f != -2 && facet[at] != f) return -1;
                f = facet[at];
                if (f >= 0 && !(behind[at] - nearest[at] > 1e-6)) return -1;
            }
        return f;
    }
};

// A perspective camera on the centre of the model's box from the given tilt
// and azimuth, at the distance the folded view takes.
test::PlainCamera framing_camera(const Model& m, double tilt, double azimuth) {
    Vec3 lo{HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi{-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (const Vert& v : m.vertlist)
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], v.pos[i]);
            hi[i] = std::max(hi[i], v.pos[i]);
        }
    const Vec3 size = hi - lo;
    const double extent = std::max({size.x, size.y, size.z});
    return test::oblique_camera(tilt, azimuth, 0.6 * extent / std::tan(15 * pi / 180), (lo + hi) / 2);
}

// One view of one model, a tile of the picture.
struct View {
    const Model* model;
    const char* name;
    double tilt, azimuth;
    long checked = 0, wrong = 0;  // pixels
};

// The views drawn as SVG documents, recoloured by facet (no crease lines:
// they are not what is tested), laid out as the tiles of one picture and
// painted by the browser at once; each tile compared with the depth picture
// of its view.
void paint_views(std::vector<View>& views, const fs::path& dir) {
    const int tile = 256, columns = 15;
    const int rows = static_cast<int>((views.size() + columns - 1) / columns);
    std::ostringstream page;
    page << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << columns * tile << "\" height=\"" << rows * tile
         << "\"><rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    for (std::size_t v = 0; v < views.size(); ++v) {
        const Model& m = *views[v].model;
        std::unordered_map<int, std::size_t> index_of_id;
        for (const Face& f : m.facelist) index_of_id.emplace(f.id, index_of_id.size());
        const test::PlainCamera plain = framing_camera(m, views[v].tilt, views[v].azimuth);
        SvgCamera cam;
        cam.projection = plain.projection;
        cam.modelview = plain.modelview;
        cam.viewport = {0, 0, double(tile), double(tile)};
        std::string text;
        {
            test::MessageCapture quiet;
            text = svg_document(m, cam, {[](const Edge&, bool) { return 0.5; }, true});
        }
        test::ParsedSvg doc(text);
        page << "<svg x=\"" << v % columns * tile << "\" y=\"" << v / columns * tile << "\" width=\"" << tile
             << "\" height=\"" << tile << "\">\n";
        for (const tinyxml2::XMLElement* p : doc.all("polygon")) {
            const std::string fill = p->Attribute("fill");
            const int id = std::stoi(fill.substr(fill.rfind('_') + 1));
            page << "<polygon points=\"" << p->Attribute("points") << "\" fill=\""
                 << facet_colour(index_of_id.at(id)) << "\"/>\n";
        }
        page << "</svg>\n";
    }
    page << "</svg>\n";
    const fs::path svg = dir / "views.svg", png = dir / "views.png";
    std::ofstream(svg) << page.str();
    ASSERT_TRUE(render(svg, png, columns * tile, rows * tile)) << "chromium gave no picture; see " << dir;
    Picture pic;
    ASSERT_TRUE(read_png(png.string(), pic));
    ASSERT_EQ(pic.width, columns * tile);
    ASSERT_EQ(pic.height, rows * tile);
    for (std::size_t v = 0; v < views.size(); ++v) {
        View& view = views[v];
        std::vector<const Face*> faces;
        for (const Face& f : view.model->facelist) faces.push_back(&f);
        const DepthPicture depth(faces, framing_camera(*view.model, view.tilt, view.azimuth), tile);
        const int ox = static_cast<int>(v % columns) * tile, oy = static_cast<int>(v / columns) * tile;
        for (int py = 0; py < tile; ++py)
            for (int px = 0; px < tile; ++px) {
                const long f = depth.clear_facet(px, py);
                if (f < 0) continue;
                ++view.checked;
                const std::size_t at = 3 * (static_cast<std::size_t>(oy + py) * pic.width + ox + px);
                view.wrong += facet_of_colour(&pic.rgb[at]) != f;
            }
    }
}

TEST(SvgRendering, FixturesPaintLikeADepthBufferFromEverySide) {
    PLM_REQUIRE_FIXTURES();
    if (!chromium_present()) GTEST_SKIP() << "chromium is not installed: the rendering check needs headless Chromium";
    const fs::path dir = fs::temp_directory_path() / ("plm_svg_sweep_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Folded forms in space, thin fans and flat-folded layers among them.
    const char* files[] = {"13-horns-123-vertices", "bird-base-3d", "box", "cube-folded", "moosers-train",
                           "pleats-angle-3d", "simpleVertex_50", "simpleVertex_-50", "square-twist", "maze-8x8"};
    std::vector<std::unique_ptr<Model>> models;
    std::vector<View> views;
    for (const char* name : files) {
        models.push_back(std::make_unique<Model>());
        test::MessageCapture quiet;
        ASSERT_TRUE(load_fold(*models.back(), test::fixtures_dir() + "/fold/" + name + ".fold").ok) << name;
        for (double tilt : {0, 35, 70, 110, 145, 180})
            for (double azimuth : {0, 72, 144, 216, 288}) views.push_back({models.back().get(), name, tilt, azimuth});
    }
    paint_views(views, dir);
    const bool report = std::getenv("PLM_SVG_SWEEP_REPORT") != nullptr;
    long wrong_views = 0;
    std::map<std::string, long> checked;
    for (const View& v : views) {
        wrong_views += v.wrong > 0;
        checked[v.name] += v.checked;
        EXPECT_EQ(v.wrong, 0) << v.name << ", tilt " << v.tilt << ", azimuth " << v.azimuth << ": " << v.wrong
                              << " of " << v.checked << " pixels show a facet behind the nearest";
        if (report)
            std::cout << v.name << " tilt " << v.tilt << " azimuth " << v.azimuth << ": " << v.wrong << " of "
                      << v.checked << "\n";
    }
    // Seen edge on, a sheet shows no pixel clear of its outline, but every
    // model is seen from enough sides.
    for (const auto& [name, count] : checked) EXPECT_GT(count, 1000) << name;
    if (report) std::cout << wrong_views << " of " << views.size() << " views with wrong pixels\n";
    if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
