// The run's settings: the places in the show, and what they say together.
#include "intro/run/settings.h"

#include "intro/driver/positions.h"

#include <string>

namespace run {

// Turns a place's text into a presentation number, checks that the settings agree and copies the
// range into the machine's options. A place that cannot be read leaves the old number untouched,
// and check() answers with the first conflict it meets.
pc::Status set_place(long& into, std::string_view text) {
    auto named = intro::presentation_named(std::string(text));
    if (const auto* why = std::get_if<std::string>(&named)) return pc::failed(*why);
    into = std::get<long>(named);
    return {};
}

pc::Status check(const Settings& s, std::optional<long> key_after, const Names& names) {
    // Zero means to the end, so it is exempt; `until` equal to `from` passes as a range of one
    // presentation.
    if (s.until != 0 && s.until < s.from)
        return pc::failed(std::string(names.until) + " (" + std::to_string(s.until) +
                          ") is before " + names.at + " (" + std::to_string(s.from) +
                          "): the range would be empty");
    // Compared by the last presentation shown with the key pressed, not by the key's own number.
    if (key_after && intro::shown_with_key_after(*key_after) < s.from)
        return pc::failed(std::string(names.key_after) + " (" + std::to_string(*key_after) +
                          ") ends the show after presentation " +
                          std::to_string(intro::shown_with_key_after(*key_after)) + ", before " +
                          names.at + " (" + std::to_string(s.from) + "): nothing would be shown");
    if (s.loop && (s.until != 0 || s.from != 1))
        return pc::failed(std::string(names.loop) + " plays the whole show; leave out " +
                          names.range);
    if (s.loop && s.lab)
        return pc::failed(std::string(names.loop_and_lab) +
                          " both say how the show goes on; choose one");
    return {};
}

pc::MachineOptions machine_for(const Settings& settings, pc::MachineOptions machine) {
    machine.shown_from = settings.from;
    machine.shown_until = settings.until;
    return machine;
}

} // namespace run
