// Fine, or failed with a line for the user: the one shape of failure in the PC model, the
// hosts and everything above them.
#pragma once

#include <string>
#include <utility>

namespace pc {

// Fine, or failed with one line for the user that names what failed.
struct [[nodiscard]] Status {
    std::string error; // empty: fine
    bool ok() const { return error.empty(); }
};
inline Status failed(std::string why) {
    return {std::move(why)};
}

} // namespace pc
