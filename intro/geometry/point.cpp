// The 3D point: rotation by byte angles, perspective projection, and the cube's corners.
#include "intro/geometry/geometry.h"

namespace intro {

// Corner i: x = -20 when bit 2 is set, y follows bit 1 and z bit 0; screen position 0.
xyz box[8] = {{20, 20, 20, 0, 0},   {20, 20, -20, 0, 0},  {20, -20, 20, 0, 0},
              {20, -20, -20, 0, 0}, {-20, 20, 20, 0, 0},  {-20, 20, -20, 0, 0},
              {-20, -20, 20, 0, 0}, {-20, -20, -20, 0, 0}};
xyz box2[8] = {{20, 20, 20, 0, 0},   {20, 20, -20, 0, 0},  {20, -20, 20, 0, 0},
               {20, -20, -20, 0, 0}, {-20, 20, 20, 0, 0},  {-20, 20, -20, 0, 0},
               {-20, -20, 20, 0, 0}, {-20, -20, -20, 0, 0}};

void xyz::laske_xyz() {
    // The row divisor is 256 - 2z, the column's 256 - z: rows show twice the depth.
    const double dx = x, dy = y, dz = z;
    scrx = trunc16((dx + dx) * 256 / (256 - dz) + 160);
    scry = trunc16(100 - (dy + dy) * 256 / (256 - (dz + dz)));
}

void xyz::kaanna(unsigned char kax, unsigned char kay, unsigned char kaz) {
    // Each plane rotation reads both coordinates as they were before it; products and sums
    // in double, rounded to single once, when stored.
    float tempx, tempy, tempz;
    if (kax != 0) {
        const double c = cosi[kax], s = sini[kax];
        tempy = y;
        tempz = z;
        y = static_cast<float>(c * tempy - s * tempz);
        z = static_cast<float>(c * tempz + s * tempy);
    }
    if (kay != 0) {
        const double c = cosi[kay], s = sini[kay];
        tempz = z;
        tempx = x;
        z = static_cast<float>(c * tempz - s * tempx);
        x = static_cast<float>(c * tempx + s * tempz);
    }
    if (kaz != 0) {
        const double c = cosi[kaz], s = sini[kaz];
        tempx = x;
        tempy = y;
        x = static_cast<float>(c * tempx - s * tempy);
        y = static_cast<float>(c * tempy + s * tempx);
    }
}

void xyz::kopioi(xyz boxi) {
    x = boxi.x;
    y = boxi.y;
    z = boxi.z;
}

} // namespace intro
