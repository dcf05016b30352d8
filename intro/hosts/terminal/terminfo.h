// What the terminal database (terminfo) says of a terminal type, kept apart from the rest of the
// host because its header defines its capabilities' names as macros.
#pragma once

#include <optional>
#include <string>

namespace hosts::terminfo {

// The colours a terminal of this type has (its `colors`, 0 when it has none); nothing when the
// database does not know the type.
std::optional<int> colours(const std::string& term);

} // namespace hosts::terminfo
