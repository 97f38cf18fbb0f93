// SPDX-License-Identifier: ISC
#include "changed.hpp"

#include <unistd.h>

#include <filesystem>

#include "files.hpp"
#include "harness.hpp"
#include "process.hpp"
#include "tools.hpp"

// Edits apply in order to the source already changed, so a later edit sees the earlier ones. A
// from text found nowhere, or found again after its first place (in "xax", "x" is found at 0 and
// at 2), sets why and returns "".
std::string edited(std::string source, const std::vector<Edit> &edits, std::string &why)
{
	for (const Edit &e : edits) {
		const std::size_t at = source.find(e.from);
		if (at == std::string::npos || source.find(e.from, at + 1) != std::string::npos) {
			why = "the source does not hold exactly one " + e.from;
			return {};
		}
		source.replace(at, e.from.size(), e.to);
	}
	return source;
}

std::string make_changed(const std::string &dir, const std::string &program,
                         const std::vector<Edit> &edits)
{
	// The compiler is looked up on PATH as c++.
	const std::string compiler = on_path("c++");
	if (compiler.empty())
		return "no C++ compiler here (c++)";
	std::string why;
	const std::string source =
	    edited(read_bytes(std::string(SOURCE_DIR) + "/tools/" + program + ".cpp"), edits, why);
	if (!why.empty())
		return program + ".cpp: " + why;
	std::filesystem::create_directories(dir);
	write_file(dir + "/" + program + ".cpp", source);
	// The changed source builds with 64-bit file offsets and every .cpp in common, which are added
	// just below.
	std::vector<std::string> argv = {compiler,
	                                 "-std=c++20",
	                                 "-O0",
	                                 "-D_FILE_OFFSET_BITS=64",
	                                 "-I",
	                                 std::string(SOURCE_DIR) + "/common",
	                                 "-o",
	                                 dir + "/" + program,
	                                 dir + "/" + program + ".cpp"};
	for (const auto &entry :
	     std::filesystem::directory_iterator(std::string(SOURCE_DIR) + "/common"))
		if (entry.path().extension() == ".cpp")
			argv.push_back(entry.path().string());
	// The compiler's standard error goes into out, so a failed build returns its messages.
	const Ran built = run(Spawn{.argv = argv, .out = Sink::capture, .err_to_out = true});
	if (built.status != 0)
		return program + " does not build: " + built.out;
	// Each other program is linked by symlink to its build, so the folder holds all seven.
	for (const char *p : programs())
		if (p != program)
			std::filesystem::create_symlink(tool(p), dir + "/" + p);
	return "";
}
