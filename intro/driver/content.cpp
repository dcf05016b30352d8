// The original show's content, made from its texts, and the content the show draws.
#include "intro/driver/content.h"

#include "intro/driver/texts.h"

namespace intro {

const Content& original_content() {
    static const Content original{message_text, credits_heading, credits_name,
                                  closing_text, "intro.pcx",     {}};
    return original;
}

const Content* content = &original_content();

} // namespace intro
