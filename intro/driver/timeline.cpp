// The scene timeline: preparation, eight scenes and the transitions between them.
#include "intro/driver/intro.h"

#include "intro/palette/palette.h"

namespace intro {

void timeline() {
    tulli2();
}

} // namespace intro
