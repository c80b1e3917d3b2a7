// One camera record of a canvas.
#pragma once

#include "linalg/vector2d.h"
#include "linalg/vector3d.h"

namespace plm {

struct ViewState {
    double zoom = 1;                   // scale of the projection in x and y
    vector3dT<double> eye{0, 0, 3};    // setup_view overwrites eye.z
    vector3dT<double> center{0, 0, 0};
    vector2dT drag_eye{0, 0};          // eye x, y when the current pan or rotation began
    vector2dT spin_eye{0, 0};          // eye x, y when the current 2D rotation began
    double azimuth = 0;                // degrees, about z
    double tilt = 0;                   // degrees, about -x (3D diagrams only)
    double azimuth_base = 0;           // azimuth at the end of the last rotation drag
    double tilt_base = 0;
    double fov = 30;                   // vertical field of view, degrees
    bool perspective = true;
    bool orthographic = false;         // used when perspective is off

    static constexpr double min_tilt = -40;
    static constexpr double max_tilt = 200;

    // Keeps tilt and tilt_base within [min_tilt, max_tilt].
    void clamp_tilt();
};

}  // namespace plm
