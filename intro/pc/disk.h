// The PC's file system as the show sees it: a file is looked for in the current folder, as on
// the PC, and then in the folder of data installed with the program.
#pragma once

#include <filesystem>
#include <string>

namespace pc {

// The path to open for the file `name`: `name` itself when the current folder has it (or when
// it is not a plain file name), else its copy in `data_folder` when there is one, else `name`
// again, so that opening it fails as it always did.
std::string find_file(const std::string& name, const std::filesystem::path& data_folder);

// The same with the installed data folder: `share/velmoran` beside the running program's
// `bin` folder, so an install into any prefix finds its own; where the program's own path
// cannot be read, the folder of the prefix it was built for. The browser build has none.
std::string find_file(const std::string& name);

// What to tell the user, after the show's own message, when `name` was found nowhere: the
// folder looked in, and whether an installed program's data (`data_folder`, when it exists)
// was looked in too. "" when there is nothing to add (no data folder at all: the browser).
std::string missing_file_words(const std::string& name, const std::filesystem::path& data_folder);
std::string missing_file_words(const std::string& name);

} // namespace pc
