// The host modules, loaded from the one folder the build puts them in, found from the program's
// own place (as its installed picture is) and never from a path the environment or the current
// folder could change.
#include "intro/component/module.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <link.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace component {
namespace {

// INTRO_MODULES_FROM_PROGRAM: the modules' folder from the program's folder; INTRO_MODULES:
// where the configured prefix puts it.
std::filesystem::path module_folder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || program.empty()) return INTRO_MODULES;
    return (program.parent_path() / INTRO_MODULES_FROM_PROGRAM).lexically_normal();
}

// Why `path` may be changed by others than its owner, or "": writable by all, or by a group
// that is not the owner's own; a sticky folder (/tmp) keeps what others put in it apart.
std::string writable_by_others(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return "";
    if (S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0) return "";
    if ((st.st_mode & S_IWOTH) != 0) return "'" + path + "' can be written by anyone";
    if ((st.st_mode & S_IWGRP) == 0) return "";
    passwd entry{};
    passwd* owner = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(st.st_uid, &entry, buffer.data(), buffer.size(), &owner) == 0 &&
        owner != nullptr && owner->pw_gid == st.st_gid)
        return "";
    return "'" + path + "' can be written by its group, which is not its owner's";
}

// The module and every folder above it, as they really are (links followed): "" when only
// their owners can change them, else which cannot be trusted.
std::string unsafe_place(const std::string& file) {
    char* real = ::realpath(file.c_str(), nullptr);
    if (real == nullptr) return "";
    std::filesystem::path at(real);
    std::free(real);
    for (;;) {
        if (std::string why = writable_by_others(at.string()); !why.empty()) return why;
        if (!at.has_relative_path()) return "";
        at = at.parent_path();
    }
}

// Reads `size` bytes at `offset` of `fd` whole into `into`.
bool read_at(int fd, void* into, std::size_t size, std::uint64_t offset) {
    auto* bytes = static_cast<char*>(into);
    while (size > 0) {
        const ssize_t n = ::pread(fd, bytes, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= std::size_t(n);
        offset += std::uint64_t(n);
    }
    return true;
}

// Whether [offset, offset + count * each) lies within a file of `size` bytes.
bool within(std::uint64_t offset, std::uint64_t count, std::uint64_t each, std::uint64_t size) {
    return offset <= size && (each == 0 || count <= (size - offset) / each);
}

// A module as its file says before it is mapped: a shared object of this program's kind whose
// every segment and section lies within the file (one cut short would fault when its pages
// are touched), and the version in its .velmoran_version section. Fails with why not.
pc::Status read_module(const std::string& file, std::string& version) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return pc::failed(file + ": " + std::strerror(errno));
    struct Closed {
        int fd;
        ~Closed() { ::close(fd); }
    } closed{fd};
    struct stat st{};
    if (::fstat(fd, &st) != 0) return pc::failed(file + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return pc::failed(file + " is not a regular file");
    const auto size = static_cast<std::uint64_t>(st.st_size);
    const auto not_module = [&] { return pc::failed(file + " is not a module for this machine"); };
    const auto cut_short = [&] {
        return pc::failed(file + " is damaged: cut short at " + std::to_string(size) + " bytes");
    };
    ElfW(Ehdr) head{};
    if (!read_at(fd, &head, sizeof head, 0)) return size < 64 ? not_module() : cut_short();
    if (std::memcmp(head.e_ident, ELFMAG, SELFMAG) != 0 ||
        head.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) ||
        head.e_ident[EI_DATA] !=
            (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB) ||
        head.e_type != ET_DYN || head.e_phentsize != sizeof(ElfW(Phdr)) ||
        (head.e_shnum > 0 && head.e_shentsize != sizeof(ElfW(Shdr))))
        return not_module();
    if (!within(head.e_phoff, head.e_phnum, sizeof(ElfW(Phdr)), size) ||
        !within(head.e_shoff, head.e_shnum, sizeof(ElfW(Shdr)), size))
        return cut_short();
    const auto no_version = [&] {
        return pc::failed(file + " has no version: it is not a module of this program");
    };
    if (head.e_shnum == 0 || head.e_shstrndx >= head.e_shnum) return no_version();
    std::vector<ElfW(Phdr)> segments(head.e_phnum);
    if (!read_at(fd, segments.data(), segments.size() * sizeof(ElfW(Phdr)), head.e_phoff))
        return cut_short();
    for (const ElfW(Phdr) & s : segments)
        if (!within(s.p_offset, s.p_filesz, 1, size)) return cut_short();
    std::vector<ElfW(Shdr)> sections(head.e_shnum);
    if (!read_at(fd, sections.data(), sections.size() * sizeof(ElfW(Shdr)), head.e_shoff))
        return cut_short();
    for (const ElfW(Shdr) & s : sections)
        if (s.sh_type != SHT_NOBITS && !within(s.sh_offset, s.sh_size, 1, size)) return cut_short();
    const ElfW(Shdr)& names = sections[head.e_shstrndx];
    std::string name_table(names.sh_size, '\0'); // and std::string's NUL after it
    if (!read_at(fd, name_table.data(), name_table.size(), names.sh_offset)) return cut_short();
    constexpr std::string_view version_section = ".velmoran_version";
    for (const ElfW(Shdr) & s : sections) {
        if (s.sh_name >= name_table.size() || s.sh_type == SHT_NOBITS ||
            name_table.c_str() + s.sh_name != version_section) // the table ends in a NUL
            continue;
        std::string text(std::min<std::uint64_t>(s.sh_size, 64), '\0');
        if (!read_at(fd, text.data(), text.size(), s.sh_offset)) return cut_short();
        version = text.substr(0, text.find('\0'));
        return {};
    }
    return no_version();
}

} // namespace

pc::Status load_module(const char* name, const char* symbol, const void*& entry) {
    const std::string file = (module_folder() / (std::string(name) + ".so")).string();
    const std::string cannot = std::string("cannot load the ") + name + " module: ";
    // Checked before anything of it is mapped or runs: where it lies, what its file holds, its
    // version.
    std::string version;
    if (pc::Status s = read_module(file, version); !s.ok()) return pc::failed(cannot + s.error);
    if (std::string why = unsafe_place(file); !why.empty())
        return pc::failed(cannot + why + ", so the module cannot be trusted");
    if (pc::Status s = check_module_version(name, version.c_str()); !s.ok()) return s;
    // Every symbol bound now, so that a module that does not fit this program fails here and
    // not in the middle of the show; local, so that modules cannot clash.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        return pc::failed(cannot + (why != nullptr ? why : file));
    }
    entry = ::dlsym(handle, symbol);
    if (entry == nullptr) return pc::failed(cannot + file + " has no " + symbol);
    return {};
}

pc::Status check_module_version(const char* name, const char* version) {
    if (version != nullptr && std::strcmp(version, INTRO_VERSION) == 0) return {};
    return pc::failed(std::string("cannot load the ") + name + " module: it is version " +
                      (version != nullptr ? version : "unknown") + ", the program " +
                      INTRO_VERSION);
}

} // namespace component
