// Sine and cosine with their byte-angle tables, the figures drawn from them (pentagram, balls,
// ball rings), and the 3D point with the cube model.
#pragma once

#include <cstdint>

namespace intro {

// Every angle in the system is formed with this pi.
constexpr double pi = 3.141592653589793;

// Sine and cosine of a single-precision angle, taken at extended precision and rounded back.
float sin(float x);
float cos(float x);

// The angle of `steps` when `half_turn` steps make pi: divided first, then multiplied by pi, in
// double, and rounded to single precision, the form sin and cos take it in.
inline float angle(double steps, double half_turn) {
    return static_cast<float>(steps / half_turn * pi);
}

// A floating-point result as the system's 16-bit int: truncated toward zero. A value outside
// the 16-bit range (a point projected from at or behind the viewer's plane, say) becomes
// -32768, the 16-bit "integer indefinite", rather than undefined behaviour.
inline std::int16_t trunc16(double v) {
    if (!(v > -32769.0 && v < 32768.0)) return INT16_MIN;
    return static_cast<std::int16_t>(v);
}

// sin and cos of byte angle n (n*pi/128, rounded to single precision first).
extern float sini[256];
extern float cosi[256];
// Fills sini and cosi; start-up runs it before anything else.
void build_tables();

// Phase of the pentagram, 200 steps a turn; only pensa changes it.
extern std::int16_t py;
// Draws the turning five-pointed star; each call turns it 3 phase steps further.
void pensa(std::int16_t x, std::int16_t y, std::int16_t k, std::int16_t c);

// A shaded ball: k2 dotted rings around (x, y), ring r in colour c + 1 - 2r.
void pallo(std::int16_t x, std::int16_t y, std::int16_t k2, std::int16_t c);
// Ten balls on a circle of radius k around the centre, the first at xy hundredths of a turn.
void pa_ymp(std::int16_t k, std::int16_t xy, std::int16_t koko);
// The same with three balls, 33 hundredths apart.
void pa_ymp2(std::int16_t k, std::int16_t xy, std::int16_t koko);

namespace plain {
// pallo with sin and cos taken for every dot, as the fast one's table must reproduce.
void pallo(std::int16_t x, std::int16_t y, std::int16_t k2, std::int16_t c);
} // namespace plain

// A 3D point with its projected screen position.
class xyz {
  public:
    float x, y, z;           // right, up, towards the viewer
    std::int16_t scrx, scry; // screen column and row, from laske_xyz

    // Perspective projection onto the 320x200 screen.
    void laske_xyz();
    // Rotates in place by byte angles about the x, then y, then z axis.
    void kaanna(unsigned char kax, unsigned char kay, unsigned char kaz);
    // Takes x, y, z from boxi; the screen position stays.
    void kopioi(xyz boxi);
};

// The cube of edge 40 about the origin: box is the working copy, box2 the reference.
extern xyz box[8];
extern xyz box2[8];

} // namespace intro
