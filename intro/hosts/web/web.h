// The browser build's one host, the page's canvas. It has no row in the table of hosts: the
// browser build has no command line, and intro/web_main.cpp opens it directly.
#pragma once

#include "intro/pc/follower.h"
#include "intro/pc/host.h"

#include <memory>
#include <string>

namespace hosts {

// With `lab` it is also the lab's screen.
std::unique_ptr<pc::Host> make_page(bool lab = false);

// The page's animated picture of a range: a GIF of the frames and delays the program's
// recorder gives (at its default 5x6), handed to the page at mode 3.
std::unique_ptr<pc::Host> make_picture_page();

// The lab's keys on the page, a line each: the code the page sends for it, the key as the table
// of keys names it, and as the browser names it, apart by tabs ("4\tShift+Left\tShift+ArrowLeft").
std::string lab_keys_text();

// The music the viewer chose on the page, for the lab to hold and move with the show; it plays
// only once a file is chosen.
pc::Follower& page_music();

} // namespace hosts
