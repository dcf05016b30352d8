// The session that opens the host the settings pick and installs the machine.
#include "intro/hosts/session.h"

#include "intro/hosts/host_table.h"
#include "intro/pc/message.h"

#include <cstdio>
#include <string>

namespace hosts {

Session::Session(std::unique_ptr<pc::Host> host, const pc::MachineOptions& options)
    : machine_(std::move(host), options), use_(machine_) {}

std::unique_ptr<Session> Session::open(const Settings& settings) {
    std::unique_ptr<pc::Host> host;
    pc::Status status;
    if (settings.host != nullptr) {
        status = settings.host->open(settings, host);
    } else {
        // The default hosts in turn; the first one's failure is the one reported when none opens.
        // The terminal comes after the window and refuses when standard output is not one, so
        // the show falls back to it only where it can be seen.
        std::string first_error;
        for (const HostEntry& entry : host_table()) {
            if (!entry.by_default) continue;
            status = entry.open(settings, host);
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
    return std::unique_ptr<Session>(new Session(std::move(host), settings.machine));
}

int Session::exit_status() const {
    switch (machine_.stopped()) {
    case pc::Stop::signal:
        return 128 + machine_.stop_signal();
    case pc::Stop::host_failed:
        return 1;
    default:
        return 0;
    }
}

} // namespace hosts
