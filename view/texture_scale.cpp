/*
 * Classifies an image by its file name and works out its tiling scale from its pixel size.
 */
#include "view/texture_scale.h"

namespace plm {

ImageKind image_kind(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    // Without a dot the whole path is compared, so a file named just "png" counts as one.
    const std::string ext = dot == std::string::npos ? path : path.substr(dot + 1);
    if (ext == "png") return ImageKind::png;
    if (ext == "bmp") return ImageKind::bmp;
    if (ext == "jpg" || ext == "jpeg") return ImageKind::jpeg;
    return ImageKind::unknown;
}

std::optional<vector2dT> texture_scale(int width, int height, double repeat) {
    if (width <= 0 || height <= 0) return std::nullopt;
    const double w = width, h = height;
    // An image of 200 by 100 with repeat 1 gives (1, 2).
    return vector2dT{repeat * (w > h ? 1 : h / w), repeat * (w > h ? w / h : 1)};
}

}  // namespace plm
