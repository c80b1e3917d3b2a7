/*
 * Prepares wxImage for the supported file formats and loads packed RGB pixels as a mipmapped,
 * repeating texture.
 */
#include "view/gl_texture.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <wx/image.h>

namespace plm {

void ensure_image_handlers() {
    // Registers only what is missing; wxImage takes ownership of the handler.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_BMP)) wxImage::AddHandler(new wxBMPHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) wxImage::AddHandler(new wxJPEGHandler);
}

void upload_texture(const unsigned char* rgb, int width, int height) {
    // Uses texture object 0 of the current context, so a later upload replaces the earlier
    // picture.
    glBindTexture(GL_TEXTURE_2D, 0);
    // Rows are packed without padding; GL's default assumes 4-byte rows.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gluBuild2DMipmaps(GL_TEXTURE_2D, 3, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Multiplies texel and facet colour, which keeps the shading visible.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

}  // namespace plm
