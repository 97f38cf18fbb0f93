// SPDX-License-Identifier: ISC
#include "files.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#ifndef DATADIR
// The installed data folder, unless the build gives another.
#define DATADIR "/usr/share/llamadas"
#endif

std::string read_bytes(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	std::ostringstream s;
	// A file that cannot be opened gives the stream nothing, so the result is "".
	s << in.rdbuf();
	return s.str();
}

namespace
{

std::string &chosen_place()
{
	// Empty until make_scratch_folders_in chooses a folder.
	static std::string folder;
	return folder;
}

} // namespace

void make_scratch_folders_in(const std::string &folder)
{
	chosen_place() = folder;
}

std::string scratch_folder(const std::string &prefix)
{
	const char *tmp = std::getenv("TMPDIR");
	// The chosen folder first, then TMPDIR where set and not empty, then /tmp.
	const std::string place = !chosen_place().empty()          ? chosen_place()
	                          : tmp != nullptr && *tmp != '\0' ? tmp
	                                                           : "/tmp";
	std::string name = place + "/" + prefix + ".XXXXXX";
	// mkdtemp fills the six X's in place, in name's own buffer.
	if (mkdtemp(name.data()) == nullptr)
		return {};
	return name;
}

void remove_folder(const std::string &folder)
{
	std::error_code ec;
	std::filesystem::remove_all(folder, ec);
}

std::string own_folder()
{
	char path[4096];
	// readlink writes no terminating nul, so one byte is kept back for it.
	const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
	if (n <= 0)
		return ".";
	path[n] = '\0';
	const std::string exe(path);
	return exe.substr(0, exe.rfind('/'));
}

std::string data_folder()
{
	std::string beside = own_folder() + "/../share/llamadas";
	// Finding calls.txt there is what makes the folder beside count as the data.
	if (access((beside + "/calls.txt").c_str(), R_OK) == 0)
		return beside;
	return DATADIR;
}

std::string absolute(const std::string &folder)
{
	if (folder.empty() || folder[0] == '/')
		return folder;
	char here[4096];
	if (getcwd(here, sizeof here) == nullptr)
		return folder;
	return std::string(here) + "/" + folder;
}
