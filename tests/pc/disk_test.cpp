// The PC's file system: the current folder's file first, the installed copy only when the
// current folder has none, and the name as given when neither has it.
#include "intro/pc/disk.h"

#include "../hosts/scratch_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

// What a test case puts under the name in a folder before the lookup.
enum class Entry { none, file, folder, dangling_link };

void make(const fs::path& path, Entry entry) {
    switch (entry) {
    case Entry::none:
        break;
    case Entry::file:
        // The name may contain a folder, as "sub/intro.pcx" does, and the stream below does not
        // create one.
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "x";
        break;
    case Entry::folder:
        fs::create_directories(path);
        break;
    case Entry::dangling_link:
        // The target is never created, so a check that follows the link finds nothing although the
        // name is taken.
        fs::create_symlink("nowhere", path);
        break;
    }
}

// Runs in a folder of its own, and goes back where it was.
class InFolder {
  public:
    // The old folder is recorded before the body changes it, so the destructor has somewhere to
    // return to.
    explicit InFolder(const fs::path& folder) : previous_(fs::current_path()) {
        fs::current_path(folder);
    }
    ~InFolder() { fs::current_path(previous_); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

  private:
    fs::path previous_;
};

TEST(Disk, TheCurrentFolderComesFirstThenTheInstalledData) {
    const struct {
        const char* what;
        std::string name;
        Entry here, installed;
        bool expect_installed;
    } cases[] = {
        {"only here", "intro.pcx", Entry::file, Entry::none, false},
        {"in both", "intro.pcx", Entry::file, Entry::file, false},
        {"only installed", "intro.pcx", Entry::none, Entry::file, true},
        {"nowhere", "intro.pcx", Entry::none, Entry::none, false},
        {"a folder of that name here", "intro.pcx", Entry::folder, Entry::file, false},
        {"a dangling link here", "intro.pcx", Entry::dangling_link, Entry::file, false},
        {"a path with a folder", "sub/intro.pcx", Entry::none, Entry::file, false},
        {"no name", "", Entry::none, Entry::none, false},
    };
    for (const auto& c : cases) {
        // Declared before the InFolder below, so the process leaves the folder before it is
        // removed.
        hosts_test::ScratchDir scratch;
        const fs::path here = scratch.path() / "here";
        const fs::path data = scratch.path() / "share" / "velmoran";
        fs::create_directories(here);
        fs::create_directories(data);
        // An empty name would join to the folder itself, so there is nothing to create.
        if (!c.name.empty()) {
            make(here / c.name, c.here);
            make(data / c.name, c.installed);
        }
        InFolder in(here);
        // The name is relative, so it is looked up in "here". An installed file comes back as its
        // full path, anything else as the name unchanged; a name with a folder in it is not taken
        // from the installed data.
        EXPECT_EQ(pc::find_file(c.name, data),
                  c.expect_installed ? (data / c.name).string() : c.name)
            << c.what;
        // With an empty data path even the "only installed" case gets its own name back.
        EXPECT_EQ(pc::find_file(c.name, {}), c.name) << c.what << ", no data folder";
    }
}

} // namespace
