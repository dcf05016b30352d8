// The browser build's entry: the page calls intro_run() once for each run of the show, each on
// a fresh instance of the program, and reads the exit status from the promise it gets back.
//
// It stands in for main.cpp, which the browser build leaves out. The page has no command line,
// so the table of hosts and options has nothing to pick: the show runs on the page's host at
// the VGA's rate. And under Asyncify a main() that sleeps returns to the browser at its first
// wait, which the runtime would take for the end of the program; an asynchronous call of this
// function ends when the show does. A picture that cannot be loaded still ends the instance
// with exit(1), which the page catches.
#include "intro/driver/positions.h"
#include "intro/hosts/web/web.h"
#include "intro/pc/message.h"
#include "intro/remix/base64.h"
#include "intro/remix/remix.h"
#include "intro/run/play.h"
#include "intro/run/run.h"

#include <emscripten.h>

#include <algorithm>
#include <string>

namespace {

// `text` as a JSON string, quoted.
std::string json(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + '"';
}

std::string json(const std::vector<std::string>& lines) {
    std::string out = "[";
    for (const std::string& line : lines) out += (out.size() > 1 ? "," : "") + json(line);
    return out + "]";
}

std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return lines;
}

// The show a remix text gives in the page, or its refusal. The page has no files but the
// picture-data a remix carries: a picture named by a file is refused beside the picture.
std::optional<remix::Refusal> page_show(std::string_view text, intro::Content& show) {
    show = intro::original_content();
    remix::Parsed parsed = remix::parse_remix(text);
    if (parsed.refusal) return parsed.refusal;
    if (parsed.remix.picture)
        return remix::Refusal{parsed.remix.picture_line, "picture",
                              "the page opens no picture by its name ('" + *parsed.remix.picture +
                                  "'): choose the picture, and the remix carries it"};
    return remix::take_remix(parsed.remix, parsed.remix.picture_data, "the remix's picture",
                             nullptr, show);
}

std::string answer; // what the page reads of the last call, until the next

} // namespace

// The remix text's parts as the page's fields show them, the original's where it says nothing,
// as JSON: {"message", "credits": [2], "closing": [lines], "picture": base64 of the PCX or "",
// "title"}, or {"refusal": {"line", "key", "what"}} with the program's own words.
extern "C" EMSCRIPTEN_KEEPALIVE const char* intro_remix_read(const char* text) {
    intro::Content show;
    if (const auto refusal = page_show(text, show)) {
        answer = "{\"refusal\":{\"line\":" + std::to_string(refusal->line) +
                 ",\"key\":" + json(pc::printable(refusal->key)) +
                 ",\"what\":" + json(pc::printable(refusal->what)) + "}}";
        return answer.c_str();
    }
    const bool own_picture = !show.picture_data.empty();
    answer = "{\"message\":" + json(show.message) + ",\"credits\":" +
             json(std::vector<std::string>{show.credits_heading, show.credits_name}) +
             ",\"closing\":" + json(lines_of(show.closing)) + ",\"picture\":" +
             json(own_picture ? remix::base64_encode(show.picture_data) : std::string()) +
             ",\"title\":" + json(remix::title_of(show.closing)) + "}";
    return answer.c_str();
}

// Nothing, or why a picture of `width` x `height` pixels is larger than a remix takes.
extern "C" EMSCRIPTEN_KEEPALIVE const char* intro_picture_size(int width, int height) {
    answer = remix::picture_size_refusal(width, height);
    return answer.c_str();
}

// A picture the browser decoded, `width` x `height` pixels of red, green, blue and alpha, that
// intro_picture_size takes, fitted as the program fits one: the PCX in base64.
extern "C" EMSCRIPTEN_KEEPALIVE const char* intro_fit_picture(const std::uint8_t* rgba, int width,
                                                              int height) {
    const std::size_t bytes = std::size_t(width) * height * 4;
    const remix::Image image{width, height, {rgba, rgba + bytes}};
    answer = remix::base64_encode(
        remix::encode_pcx(remix::box_width, remix::box_height, remix::fit_picture(image)));
    return answer.c_str();
}

// A PCX file's `size` bytes made the picture the show takes, as the program makes it: by its
// indices when it fits the box, fitted otherwise. The PCX in base64, or "!" and why not.
extern "C" EMSCRIPTEN_KEEPALIVE const char* intro_pcx_for_show(const std::uint8_t* file, int size) {
    std::vector<std::uint8_t> pcx;
    const std::string why = remix::picture_for_show({file, std::size_t(size)}, nullptr, pcx);
    answer = why.empty() ? remix::base64_encode(pcx) : "!" + pc::printable(why);
    return answer.c_str();
}

// The lab's keys, as the page reads them once (hosts::lab_keys_text).
extern "C" EMSCRIPTEN_KEEPALIVE const char* intro_lab_keys() {
    answer = hosts::lab_keys_text();
    return answer.c_str();
}

// `lab`: the lab instead of the show, paused at `at` (the page's ?lab). `loop`: the show again
// and again until a key (the page's ?loop). `at`: where it starts, as --at takes it ("436" or
// "5:40"), the page's ?at=, its `at_bytes` bytes whatever they hold (a NUL too); null where the
// page has no ?at=, and the show starts at its start. What the command line refuses of these
// is refused here by the same checks, in the page's words, with status 2: an empty ?at= as
// --at '' is. `gentle`: the colours
// shown softened, as --gentle has them (the page's ?gentle, or a viewer's system that asks for
// less motion). `remix`: a remix's text, the page's own or the one its address carries (empty:
// the original show); refused as --remix refuses a file, with status 2.
extern "C" EMSCRIPTEN_KEEPALIVE int intro_run(int loop, const char* at, int at_bytes, int lab,
                                              int gentle, const char* remix_text) {
    run::Settings settings;
    if (remix_text != nullptr && *remix_text != '\0') {
        if (const auto refusal = page_show(remix_text, settings.content)) {
            pc::report(remix::refusal_line("the remix", *refusal));
            return 2;
        }
    }
    settings.loop = loop != 0;
    settings.lab = lab != 0;
    if (at != nullptr) {
        const std::string place(at, std::size_t(std::max(at_bytes, 0)));
        if (pc::Status wrong = run::set_place(settings.from, place); !wrong.ok()) {
            pc::report("invalid value '" + place + "' for " + run::page_names.at + ": " +
                       wrong.error);
            return 2;
        }
    }
    if (pc::Status wrong = run::check(settings, {}, run::page_names); !wrong.ok()) {
        pc::report(wrong.error);
        return 2;
    }
    pc::MachineOptions options;
    options.gentle = gentle != 0;
    run::Run run(hosts::make_page(settings.lab), run::machine_for(settings, options),
                 settings.content);
    return run::play(run, settings, &hosts::page_music());
}

// The page lab's animated picture: presentations `a` to `b` (the lab's marks, in either order),
// or where they are not both set the scene that presentation `number` is in (that presentation
// alone between scenes), as a GIF the page saves (make_picture_page()), of the show the lab
// plays: `gentle` and `remix_text` as intro_run() takes them.
extern "C" EMSCRIPTEN_KEEPALIVE int intro_gif(int number, int a, int b, int gentle,
                                              const char* remix_text) {
    intro::Content content = intro::original_content();
    if (remix_text != nullptr && *remix_text != '\0') {
        if (const auto refusal = page_show(remix_text, content)) {
            pc::report(remix::refusal_line("the remix", *refusal));
            return 2;
        }
    }
    pc::MachineOptions options;
    options.gentle = gentle != 0;
    options.shown_from = options.shown_until = number;
    if (a > 0 && b > 0) {
        options.shown_from = std::min(a, b);
        options.shown_until = std::max(a, b);
    } else if (const auto at = intro::scene_frame_of(number)) {
        options.shown_from = intro::scenes_shown[at->scene - 1].first;
        options.shown_until = intro::scenes_shown[at->scene - 1].last;
    }
    run::Run run(hosts::make_picture_page(), options, content);
    return run.play(options.shown_from);
}
