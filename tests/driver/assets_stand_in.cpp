// Stand-ins for the picture and text globals until their owners land.
#include "intro/picture/picture.h"
#include "intro/text/text.h"

namespace intro {
std::uint8_t* pici = new std::uint8_t[pici_size]();
std::uint8_t* pcx = nullptr;
std::uint8_t* pic = nullptr;
std::uint16_t w = 0, h = 0;
} // namespace intro
