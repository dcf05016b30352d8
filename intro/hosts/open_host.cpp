// The host the settings pick, or the first default host that opens.
#include "intro/hosts/open_host.h"

#include "intro/hosts/host_table.h"
#include "intro/pc/message.h"

#include <cstdio>
#include <string>

namespace hosts {

std::unique_ptr<pc::Host> open_host(const Settings& settings,
                                    std::unique_ptr<music::Source>& music) {
    std::unique_ptr<pc::Host> host;
    pc::Status status;
    if (settings.host != nullptr) {
        status = settings.host->open(settings, music, host);
    } else {
        // The default hosts in turn; the first one's failure is the one reported when none opens.
        // The terminal comes after the window and refuses when standard output is not one, so
        // the show falls back to it only where it can be seen.
        std::string first_error;
        for (const HostEntry& entry : host_table()) {
            if (!entry.by_default) continue;
            status = entry.open(settings, music, host);
            if (status.ok()) {
                if (!first_error.empty())
                    pc::report(first_error + "; playing in the " + entry.name + " instead");
                break;
            }
            if (first_error.empty()) first_error = status.error;
        }
        if (!status.ok())
            status.error = first_error + "; use --frames DIR to write the frames to files instead";
    }
    if (!status.ok() || host == nullptr) {
        pc::report(status.error);
        return nullptr;
    }
    return host;
}

} // namespace hosts
