// The canvas texture in GL: image handlers and the mipmapped upload.
#pragma once

namespace plm {

// Registers the PNG, BMP and JPEG image handlers once.
void ensure_image_handlers();

// Uploads tightly packed RGB rows into the current context's default 2D
// texture with mipmaps, repeating, linear filters, modulating the colour.
void upload_texture(const unsigned char* rgb, int width, int height);

}  // namespace plm
