// SPDX-License-Identifier: ISC
// Files and folders as llamadas uses them: a file read whole, the scratch
// folders its runs happen in, and where llamadas itself lies.
#pragma once

#include <string>

// A file's bytes, or "" where it cannot be read.
std::string read_bytes(const std::string &path);

// A new folder named prefix.XXXXXX in the folder the runs are made in
// (TMPDIR's, else /tmp, until another is chosen), or "" with errno set where
// none can be made.
std::string scratch_folder(const std::string &prefix);
// Where scratch_folder() makes its folders from now on: one chosen for what
// the runs need of its file system (machine.hpp).
void make_scratch_folders_in(const std::string &folder);
// A folder and all it holds, gone; nothing is said if it cannot be.
void remove_folder(const std::string &folder);

// The folder this program was started from; "." where the kernel does not
// say.
std::string own_folder();
// Where llamadas's data lies (the table of calls, the recorded traces):
// ../share/llamadas beside its own folder, where a build tree keeps it
// too; else where it was to be installed.
std::string data_folder();

// A folder named from the reader's own folder, as an absolute path: every
// command runs elsewhere, in a scratch folder.
std::string absolute(const std::string &folder);
