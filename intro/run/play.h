// The run played as its settings say: the lab, the show again and again, or one play.
#pragma once

#include "intro/pc/follower.h"
#include "intro/run/run.h"
#include "intro/run/settings.h"

namespace run {

// `music`: what keeps with the show for the lab, or null. Answers as Run::play(); 1 with one
// line when the lab is asked for on a host that cannot show it.
int play(Run& run, const Settings& settings, pc::Follower* music);

} // namespace run
