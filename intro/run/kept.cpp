// Keeping a play and putting it back.
#include "intro/run/kept.h"

#include "intro/driver/passes.h"
#include "intro/geometry/geometry.h"
#include "intro/palette/palette.h"
#include "intro/picture/picture.h"
#include "intro/text/text.h"
#include "intro/video/video.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace run {
namespace {

// A null picture becomes nullopt rather than an empty vector, so that restore can put a null back
// as a null. With p set, n bytes must be readable from it.
std::optional<std::vector<std::uint8_t>> copy_of(const std::uint8_t* p, std::size_t n) {
    if (p == nullptr) return std::nullopt;
    return std::vector<std::uint8_t>(p, p + n);
}

// The caller owns the new[] array; the delete[] in restore is its match.
std::uint8_t* made_from(const std::optional<std::vector<std::uint8_t>>& kept) {
    if (!kept) return nullptr;
    auto* p = new std::uint8_t[kept->size()];
    std::copy(kept->begin(), kept->end(), p);
    return p;
}

} // namespace

std::size_t Kept::bytes() const {
    return sizeof(Kept) + dbuf.size() + pici.size() + chars.size() + (pcx ? pcx->size() : 0) +
           (pic ? pic->size() : 0);
}

Kept keep(const pc::Machine& machine) {
    if (intro::timeline_now == nullptr || intro::fp != nullptr)
        throw std::logic_error("a play kept outside a scene frame's start");
    Kept k;
    k.where = *intro::timeline_now;
    k.machine = machine.state();
    k.dbuf.assign(intro::dbuf, intro::dbuf + intro::dbuf_size);
    k.pici.assign(intro::pici, intro::pici + intro::pici_size);
    // The three tables lie end to end in this order, and restore cuts them apart again at
    // multiples of glyph_table_size, so both loops must name them alike.
    for (const signed char* table : {intro::chars1, intro::chars2, intro::chars3})
        k.chars.insert(k.chars.end(), table, table + intro::glyph_table_size);
    std::copy_n(intro::palle, k.palle.size(), k.palle.begin());
    std::copy_n(intro::sini, k.sini.size(), k.sini.begin());
    std::copy_n(intro::cosi, k.cosi.size(), k.cosi.begin());
    std::copy_n(intro::box, k.box.size(), k.box.begin());
    k.py = intro::py;
    k.passes_off = intro::passes_off;
    k.w = intro::w;
    k.h = intro::h;
    // Widened before multiplying: two 16-bit sizes would otherwise multiply as int, and 65535 x
    // 65535 does not fit in one.
    const std::size_t picture = std::size_t(intro::w) * intro::h;
    k.pcx = copy_of(intro::pcx, picture);
    k.pic = copy_of(intro::pic, picture);
    return k;
}

void restore(const Kept& k, pc::Machine& machine) {
    machine.resume(k.machine);
    std::copy(k.dbuf.begin(), k.dbuf.end(), intro::dbuf);
    std::copy(k.pici.begin(), k.pici.end(), intro::pici);
    signed char* tables[] = {intro::chars1, intro::chars2, intro::chars3};
    for (std::size_t i = 0; i < 3; ++i)
        std::copy_n(k.chars.begin() + std::ptrdiff_t(i * intro::glyph_table_size),
                    intro::glyph_table_size, tables[i]);
    std::copy(k.palle.begin(), k.palle.end(), intro::palle);
    std::copy(k.sini.begin(), k.sini.end(), intro::sini);
    std::copy(k.cosi.begin(), k.cosi.end(), intro::cosi);
    std::copy(k.box.begin(), k.box.end(), intro::box);
    intro::py = k.py;
    intro::passes_off = k.passes_off;
    intro::w = k.w;
    intro::h = k.h;
    // The pictures of the play being left go first, or they would leak; delete[] of a null does
    // nothing. The new ones are copies, so the kept play stays whole and can be put back again and
    // again.
    delete[] intro::pcx;
    delete[] intro::pic;
    intro::pcx = made_from(k.pcx);
    intro::pic = made_from(k.pic);
}

} // namespace run
