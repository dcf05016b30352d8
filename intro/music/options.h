// The soundtrack's options, which every host but the frames takes: what each says in --help
// and what it sets.
#pragma once

#include "intro/component/option.h"
#include "intro/music/settings.h"

#include <span>

namespace music {

extern const std::span<const component::Option<MusicSettings>> music_options;

// What the options say together: the music's own options need the music.
pc::Status check_music(const MusicSettings& settings);

} // namespace music
