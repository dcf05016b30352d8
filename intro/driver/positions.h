// Where in the show: a presentation by its number (1 is the first, as the hosts count them) or
// as SCENE:FRAME, a scene's frame counted within its scene, and what lies between the scenes.
#pragma once

#include "intro/driver/scenes.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace intro {

// A presentation as a scene frame: scene 1..8, frame 1.. within it.
struct SceneFrame {
    int scene = 0;
    int frame = 0;
};

namespace position_detail {

constexpr int scene_count = 8;

inline std::optional<long> whole_number(std::string_view text) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return {};
    return value;
}

} // namespace position_detail

// The scene frame presentation `number` shows, or nothing for the frames between scenes and
// numbers outside the show.
inline std::optional<SceneFrame> scene_frame_of(long number) {
    for (int s = 0; s < position_detail::scene_count; ++s) {
        const Shown& shown = scenes_shown[s];
        if (number >= shown.first && number <= shown.last)
            return SceneFrame{s + 1, static_cast<int>(number - shown.first + 1)};
    }
    return std::nullopt;
}

// The presentation of a scene frame that exists.
inline long presentation_of(SceneFrame at) {
    return scenes_shown[at.scene - 1].first + at.frame - 1;
}

// What presentation `number` (1..795) shows when it is not a scene frame: "the white flash".
inline std::string between_scenes(long number) {
    if (number == black_frame_shown) return "the frame cleared between scenes 4 and 5";
    if (number == white_flash_shown.first) return "the white flash after scene 5";
    if (number == white_flash_shown.last) return "the frame cleared after the white flash";
    if (number == closing_flash_shown.first) return "the closing white flash";
    if (number == closing_flash_shown.last) return "the last frame, cleared";
    return "not in the show";
}

// The presentations a run shows when a key comes right after presentation `key_after` (0:
// before the first): each scene that tests the keyboard ends at its next test, scene 4, which
// tests none, plays whole, and the frames between the scenes are shown as ever.
constexpr long shown_with_key_after(long key_after) {
    long shown = 0;
    const auto scene = [&](int n) {
        const long length = scenes_shown[n - 1].count();
        if (n == 4) return shown += length;
        return shown += key_after > shown ? std::min(length, key_after - shown) : 0;
    };
    scene(1), scene(2), scene(3), scene(4);
    shown += 1; // the frame cleared between scenes 4 and 5
    scene(5);
    shown += white_flash_shown.count();
    scene(6), scene(7), scene(8);
    return shown + closing_flash_shown.count();
}

// "5:40" for a scene frame, else the number: what --at takes.
inline std::string position_text(long number) {
    if (const auto at = scene_frame_of(number))
        return std::to_string(at->scene) + ":" + std::to_string(at->frame);
    return std::to_string(number);
}

// The presentation `text` names, "N" or "SCENE:FRAME", or one line saying why it names none.
inline std::variant<long, std::string> presentation_named(const std::string& text) {
    std::string form = "'" + text + "' is not a frame: give its number (1 to " +
                       std::to_string(full_run_shown) + ") or SCENE:FRAME";
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) {
        const auto number = position_detail::whole_number(text);
        if (!number) return form;
        if (*number < 1) return "frame " + text + " is before the show: the first frame is 1";
        if (*number > full_run_shown)
            return "frame " + text + " is past the end of the show (" +
                   std::to_string(full_run_shown) + " frames)";
        return *number;
    }
    const auto scene = position_detail::whole_number(std::string_view(text).substr(0, colon));
    const auto frame = position_detail::whole_number(std::string_view(text).substr(colon + 1));
    if (!scene || !frame) return form;
    if (*scene < 1 || *scene > position_detail::scene_count)
        return "there is no scene " + std::to_string(*scene) + ": the scenes are 1 to 8";
    const long length = scenes_shown[*scene - 1].count();
    if (*frame < 1 || *frame > length)
        return "scene " + std::to_string(*scene) + " has frames 1 to " + std::to_string(length) +
               ", not " + std::to_string(*frame);
    return presentation_of({static_cast<int>(*scene), static_cast<int>(*frame)});
}

} // namespace intro
