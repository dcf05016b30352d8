// The original show's texts, named once: the message of the opening scenes, the credits and the
// closing text. Only the original content (content.cpp) reads them; everything else draws the
// content it is given.
#pragma once

namespace intro {

// The message that flickers at the top of the opening scenes.
inline constexpr char message_text[] = "Kuvitelkaa, etta kuulette hyvaa musaa";

// The credits of scenes 6 and 7, two lines.
inline constexpr char credits_heading[] = "Koodi:";
inline constexpr char credits_name[] = "MoTTi";

// What shutdown prints once text mode is back.
inline constexpr char closing_text[] = "     -=VELMORAN=-\n"
                                       "\n"
                                       "Koodi: Motti\n"
                                       "\n"
                                       "Kiitokset:\n"
                                       "  Vrok\n"
                                       "  Halmu\n"
                                       "  Osk\n"
                                       "  Tirva\n";

} // namespace intro
