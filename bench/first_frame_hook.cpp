// Preloaded into the program by bench/startup.py: notes on the monotonic clock when the first
// frame is out (the first PNG file finished, or the window's first present) in the file that
// FIRST_FRAME_LOG names, then passes each call on. Works on any build of the program: a PNG is
// finished by png_write_end where libpng compresses it, by its IEND chunk where the program
// writes the chunks itself.
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

void note_first(const char* what) {
    static std::atomic<bool> noted{false};
    if (noted.exchange(true)) return; // the frame writers finish side by side
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* log = std::getenv("FIRST_FRAME_LOG");
    if (log == nullptr) return;
    const int fd = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    char line[96];
    const int n = std::snprintf(line, sizeof line, "%s %lld\n", what,
                                static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    if (n > 0) [[maybe_unused]]
        auto written = ::write(fd, line, static_cast<size_t>(n));
    ::close(fd);
}

// The real function: next in the global scope, or in `library` where a module that the program
// opened on its own (local to it) loaded it.
template <class F> F next(const char* name, const char* library) {
    void* f = dlsym(RTLD_NEXT, name);
    if (f == nullptr) {
        if (void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD); handle != nullptr)
            f = dlsym(handle, name);
    }
    if (f == nullptr) std::abort();
    return reinterpret_cast<F>(f);
}

constexpr const char* sdl = "libSDL2-2.0.so.0";

} // namespace

extern "C" {

void png_write_end(void* png, void* info) {
    static auto real = next<void (*)(void*, void*)>("png_write_end", "libpng16.so.16");
    real(png, info);
    note_first("png");
}

void png_write_chunk(void* png, const unsigned char* name, const unsigned char* data,
                     std::size_t length) {
    static auto real =
        next<void (*)(void*, const unsigned char*, const unsigned char*, std::size_t)>(
            "png_write_chunk", "libpng16.so.16");
    real(png, name, data, length);
    if (std::memcmp(name, "IEND", 4) == 0) note_first("png");
}

void SDL_RenderPresent(void* renderer) {
    static auto real = next<void (*)(void*)>("SDL_RenderPresent", sdl);
    real(renderer);
    note_first("present");
}

int SDL_UpdateWindowSurface(void* window) {
    static auto real = next<int (*)(void*)>("SDL_UpdateWindowSurface", sdl);
    const int r = real(window);
    note_first("present");
    return r;
}

int SDL_UpdateWindowSurfaceRects(void* window, const void* rects, int count) {
    static auto real = next<int (*)(void*, const void*, int)>("SDL_UpdateWindowSurfaceRects", sdl);
    const int r = real(window, rects, count);
    note_first("present");
    return r;
}

} // extern "C"
