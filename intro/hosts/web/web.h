// The browser build's one host, the page's canvas. It has no row in the table of hosts: the
// browser build has no command line, and intro/web_main.cpp opens it directly.
#pragma once

#include "intro/pc/follower.h"
#include "intro/pc/host.h"

#include <memory>

namespace hosts {

// With `lab` it is also the lab's screen.
std::unique_ptr<pc::Host> make_page(bool lab = false);

// The music the viewer chose on the page, for the lab to hold and move with the show; it plays
// only once a file is chosen.
pc::Follower& page_music();

} // namespace hosts
