// What the hosts that write files share: giving a finished file its name without ever
// replacing one that is there.
#pragma once

#include <string>

namespace hosts {

// Gives `from` the name `to` unless `to` exists; 0 or an errno value (EEXIST when it does).
int move_without_replacing(const std::string& from, const std::string& to);

} // namespace hosts
