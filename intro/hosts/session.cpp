// The session that opens the host the settings pick and installs the machine.
#include "intro/hosts/session.h"

#include "intro/hosts/host_table.h"
#include "intro/pc/process.h"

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
                    std::fprintf(stderr, "intro: %s; playing in the %s instead\n",
                                 first_error.c_str(), entry.name);
                break;
            }
            if (first_error.empty()) first_error = status.error;
        }
        if (!status.ok())
            status.error = first_error + "; use --frames DIR to write the frames to files instead";
    }
    if (!status.ok() || host == nullptr) {
        std::fprintf(stderr, "intro: %s\n", status.error.c_str());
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
        // One that came after the machine's last look (while the closing text was written)
        // still came.
        if (const int sig = pc::waiting_stop_signal(); sig != 0) return 128 + sig;
        return 0;
    }
}

} // namespace hosts
