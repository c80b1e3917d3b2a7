// Writes a Miura-ori sheet as a FOLD file.
//
//     make_miura n m out.fold [--fold DEG] [--a A] [--b B] [--alpha DEG] [--planar]
//
// n by m cells with sides a (along y) and b (along x) and corner angle alpha
// (default 60 degrees), every facet folded by DEG (default 0: the flat crease
// pattern). The file holds the triangles and their flat diagonals; --planar
// writes one quadrilateral per cell instead.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/constants.h"
#include "core/messages.h"
#include "files/fold_writer.h"
#include "model/model.h"
#include "pattern/miura_ori.h"

namespace {

const char* const usage =
    "usage: make_miura n m out.fold [--fold DEG] [--a A] [--b B] [--alpha DEG] [--planar]\n";

bool parse_number(const char* text, double& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtod(text, &end);
    return end != text && *end == '\0' && errno == 0 && std::isfinite(out);
}

bool parse_count(const char* text, int& out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || v < 1 || v > 100000) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    plm::MiuraOri shape;
    bool planar = false;
    if (argc < 4 || !parse_count(argv[1], shape.cells_i) || !parse_count(argv[2], shape.cells_j)) {
        plm::message("%s", usage);
        return 2;
    }
    const std::string path = argv[3];
    for (int k = 4; k < argc; ++k) {
        const std::string opt = argv[k];
        if (opt == "--planar") {
            planar = true;
            continue;
        }
        double value = 0;
        if (k + 1 >= argc || !parse_number(argv[k + 1], value)) {
            plm::message("%s needs a number\n%s", opt.c_str(), usage);
            return 2;
        }
        ++k;
        if (opt == "--fold") {
            shape.fold = value * plm::pi / 180;
        } else if (opt == "--alpha") {
            shape.alpha = value * plm::pi / 180;
        } else if (opt == "--a") {
            shape.a = value;
        } else if (opt == "--b") {
            shape.b = value;
        } else {
            plm::message("unknown option %s\n%s", opt.c_str(), usage);
            return 2;
        }
    }

    // The builder's progress lines would bury the one line that matters.
    const plm::MessageSink console = plm::set_message_sink([](const std::string&) {});
    plm::Model model;
    std::string reason;
    const bool built = plm::build_miura_ori(model, shape, &reason);
    plm::set_message_sink(console);
    if (!built) {
        plm::message("make_miura: %s\n", reason.c_str());
        return 1;
    }
    if (!plm::save_fold(model, path, !planar)) return 1;
    plm::message("%s: %zu vertices, %zu facets\n", path.c_str(), model.vertlist.size(), model.facelist.size());
    return 0;
}
