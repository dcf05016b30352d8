// Hosts with many libraries behind them (the window's SDL, the terminal's chafa, the recorder's
// FFmpeg) are modules of their own, NAME.so in the program's folder of modules, opened only
// when a run picks the host: a run that draws into files or prints --version loads none of
// them. The program exports its own symbols, which the modules use.
#pragma once

#include "intro/component/module.h"
#include "intro/pc/host.h"
#include "intro/pc/machine.h"

#include <memory>

namespace hosts {

template <class HostSettings>
using OpenHost = pc::Status (*)(const HostSettings& settings, const pc::MachineOptions& machine,
                                std::unique_ptr<pc::Host>& host);

// What a module exports, as velmoran_host_NAME: its host's opener, and the version it was built
// as, which must be the program's.
template <class HostSettings> struct HostModule {
    const char* version;
    OpenHost<HostSettings> open;
};

// Where a host's code is: `name`'s module, or `linked` when the code is linked into the
// program itself (the tests do so), found through a weak declaration of its entry.
template <class HostSettings> struct ModuleRef {
    const char* name = nullptr; // null: the host is in the program
    const HostModule<HostSettings>* linked = nullptr;
};

using component::check_module_version;
using component::load_module;

// The opener of the host in `module`.
template <class HostSettings>
pc::Status find_opener(const ModuleRef<HostSettings>& module, OpenHost<HostSettings>& open) {
    const HostModule<HostSettings>* entry = module.linked;
    if (entry == nullptr) {
        const std::string symbol = std::string("velmoran_host_") + module.name;
        const void* found = nullptr;
        if (pc::Status s = load_module(module.name, symbol.c_str(), found); !s.ok()) return s;
        entry = static_cast<const HostModule<HostSettings>*>(found);
    }
    if (pc::Status s = check_module_version(module.name, entry->version); !s.ok()) return s;
    open = entry->open;
    return {};
}

} // namespace hosts
