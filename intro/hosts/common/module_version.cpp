// The version a module was built as, in a section of its own: the program reads it from the
// file and refuses a module of another version before anything of it is loaded or runs.
namespace {
[[gnu::used, gnu::section(".velmoran_version")]] constexpr char module_version[] = INTRO_VERSION;
} // namespace
