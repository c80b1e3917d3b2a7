// What a texture image is and how it tiles the crease pattern.
#pragma once

#include <optional>
#include <string>

#include "linalg/vector2d.h"

namespace plm {

enum class ImageKind { unknown, png, bmp, jpeg };

// By the text after the last '.', case-sensitive: "png", "bmp", "jpg", "jpeg".
ImageKind image_kind(const std::string& path);

// Texture-coordinate scales that keep the image's aspect ratio and repeat its
// longer side `repeat` times per unit; none for an empty image.
std::optional<vector2dT> texture_scale(int width, int height, double repeat);

}  // namespace plm
