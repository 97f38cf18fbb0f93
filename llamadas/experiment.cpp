// SPDX-License-Identifier: ISC
// llamadas experiment new PROGRAM [FOLDER] copies the program's source and
// the library into a folder of the learner's, with a README of changes to
// try; llamadas experiment run [FOLDER] builds the changed program, asks
// for a prediction, runs it and the original as the tour does, and marks
// the prediction by the changed program's run.
#include "experiment.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "expected.hpp"
#include "experiments.hpp"
#include "files.hpp"
#include "narrate.hpp"
#include "process.hpp"
#include "text.hpp"
#include "trial.hpp"

namespace
{

// The file that marks a folder as an experiment, and names its program.
constexpr const char *marker = ".llamadas-experiment";
// The installed copies of the seven's sources: tools/PROGRAM.cpp and the shared library in
// common/. make_new copies from here, and build_command lists the library's files from here.
std::string sources()
{
	return data_folder() + "/sources";
}

// The one command that builds the experiment, as typed in its folder.
std::vector<std::string> build_command(const std::string &program)
{
	// The program is compiled unoptimised with debugging symbols and named after itself. -Icommon
	// finds the library's headers in the experiment folder's common/, and -D_FILE_OFFSET_BITS=64
	// gives a 64-bit off_t on 32-bit glibc systems too.
	std::vector<std::string> argv = {"c++",
	                                 "-std=c++20",
	                                 "-O0",
	                                 "-g",
	                                 "-Wall",
	                                 "-Wextra",
	                                 "-D_FILE_OFFSET_BITS=64",
	                                 "-Icommon",
	                                 "-o",
	                                 program,
	                                 program + ".cpp"};
	// The library's .cpp files are listed from the installed sources but named common/NAME,
	// relative to the experiment folder the compiler runs in. Where that folder cannot be read,
	// the loop sees nothing and the command holds program.cpp alone.
	std::vector<std::string> common;
	std::error_code ec;
	for (const auto &entry : std::filesystem::directory_iterator(sources() + "/common", ec))
		if (entry.path().extension() == ".cpp")
			common.push_back("common/" + entry.path().filename().string());
	// A directory lists in no set order, so sorting keeps the command the same on every run. The
	// files go last so that readme can take them off the end.
	std::sort(common.begin(), common.end());
	argv.insert(argv.end(), common.begin(), common.end());
	return argv;
}

// Joins with single spaces and no quoting, so {"c++", "-O0"} reads "c++ -O0".
std::string as_typed(const std::vector<std::string> &argv)
{
	std::string line;
	for (const std::string &a : argv)
		line += (line.empty() ? "" : " ") + a;
	return line;
}

std::string readme(const Experiment &e)
{
	// The library's sources as a shell names them all, for a person to type.
	std::vector<std::string> by_hand = build_command(e.program);
	// Relies on build_command putting the library's files last. "c++" never begins with common/,
	// so the loop stops before the vector is empty.
	while (by_hand.back().rfind("common/", 0) == 0)
		by_hand.pop_back();
	by_hand.emplace_back("common/*.cpp");
	const Values v = {
	    {"program", e.program}, {"question", _(e.question)}, {"build", as_typed(by_hand)}};
	std::string text = fill(_("Experiment: $program"), v) + "\n\n";
	text += fold(fill(_("$program.cpp is a copy of $program's source, and common/ holds the "
	                    "small library the seven share. Change $program.cpp, then, in this "
	                    "folder, run:"),
	                  v),
	             72) +
	        "\n    llamadas experiment run\n\n";
	text +=
	    fold(_("It builds the program, asks you to predict one thing of its run, runs it as "
	           "the tour does, shows its calls beside the original's, draws the run, and "
	           "marks your prediction by it."),
	         72) +
	    "\n";
	text += fold(fill(_("What to predict: $question"), v), 72) + "\n";
	text += fold(_("Three changes to try, one at a time:"), 72) + "\n";
	// Each change is numbered on its first line, and its later lines are indented three spaces to
	// match. Folding at 68 keeps "1. " plus a line within 72 columns.
	for (std::size_t i = 0; i < e.changes.size(); i++) {
		const std::string folded = fold(_(e.changes[i]), 68);
		const std::vector<std::string> lines = lines_of(folded);
		for (std::size_t k = 0; k < lines.size(); k++)
			text += (k == 0 ? std::to_string(i + 1) + ". " : "   ") + lines[k] + "\n";
		text += "\n";
	}
	// The build line is left unfolded so it can be copied whole.
	text += fold(_("To build it by hand, with nothing but the C++ compiler:"), 72) + "\n    " +
	        fill("$build", v) + "\n\n";
	text += fold(fill(_("To start again from the original: llamadas experiment new $program "
	                    "another-folder"),
	                  v),
	             72);
	return text;
}

// copy_file fails where the target already exists. The copy is then given mode 0644, whatever the
// source's mode, so the learner can change it. Returns false where either step failed.
bool copy_source(const std::string &from, const std::string &to)
{
	std::error_code ec;
	std::filesystem::copy_file(from, to, ec);
	if (!ec)
		std::filesystem::permissions(
		    to,
		    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
		        std::filesystem::perms::group_read | std::filesystem::perms::others_read,
		    ec);
	return !ec;
}

// Exits 2 where the request is wrong (an unknown program, or a folder already there), 1 where the
// folder could not be filled, and 0 when it is made.
int make_new(const ExperimentOptions &o)
{
	const Experiment *e = experiment_of(o.program);
	if (e == nullptr) {
		complain(fill(_("no program is named $name: the seven are $seven"),
		              {{"name", o.program},
		               {"seven", "graba lee escribe vigila hereda hole inodos"}}));
		return 2;
	}
	const std::string folder = o.folder.empty() ? o.program : o.folder;
	const Values v = {{"folder", folder}, {"program", o.program}};
	// symlink_status counts even a dangling link as there, so nothing is ever made over it.
	if (std::filesystem::exists(std::filesystem::symlink_status(folder))) {
		complain(fill(_("$folder is there already, and an experiment is never made over "
		                "anything: name another folder"),
		              v));
		return 2;
	}
	std::error_code ec;
	// Once a step fails, && skips every later copy, though the loop still runs.
	bool made = std::filesystem::create_directories(folder + "/common", ec) &&
	            copy_source(sources() + "/tools/" + o.program + ".cpp",
	                        folder + "/" + o.program + ".cpp");
	for (const auto &entry : std::filesystem::directory_iterator(sources() + "/common", ec)) {
		const std::string ext = entry.path().extension();
		if (ext == ".cpp" || ext == ".hpp")
			made = made &&
			       copy_source(entry.path().string(),
			                   folder + "/common/" + entry.path().filename().string());
	}
	// README and the marker are written even after a failure. The marker's first line is what
	// experiment run reads to know the program.
	std::ofstream(folder + "/README") << readme(*e) << "\n";
	std::ofstream(folder + "/" + marker) << o.program << "\n";
	if (!made || !std::filesystem::exists(folder + "/README")) {
		complain(
		    fill(_("$folder could not be made whole: $why"),
		         {{"folder", folder}, {"why", ec ? ec.message() : std::strerror(errno)}}));
		return 1;
	}
	say(fill(_("Made $folder: $program.cpp to change, the library in common/, and a README "
	           "with three changes to try. Then: cd $folder && llamadas experiment run"),
	         v));
	return 0;
}

// Whether the program is older than any of its sources, or missing.
bool stale(const std::string &folder, const std::string &program)
{
	namespace fs = std::filesystem;
	std::error_code ec;
	const auto built = fs::last_write_time(folder + "/" + program, ec);
	// A program not yet built, or whose time cannot be read, counts as stale.
	if (ec)
		return true;
	// Walks common/ too. A source whose time equals the program's counts as built.
	for (const auto &entry : fs::recursive_directory_iterator(folder, ec)) {
		const std::string ext = entry.path().extension();
		if ((ext == ".cpp" || ext == ".hpp") &&
		    fs::last_write_time(entry.path(), ec) > built)
			return true;
	}
	return false;
}

// Builds the program where its sources changed, the compiler's words shown as they are.
bool build(const std::string &folder, const std::string &program)
{
	if (!stale(folder, program))
		return true;
	const std::vector<std::string> argv = build_command(program);
	// The command is echoed as a shell shows it. Its output, with stderr merged in, is printed in
	// one piece after it ends.
	std::printf("%s$ %s%s\n", colours().cmd.c_str(), as_typed(argv).c_str(),
	            colours().reset.c_str());
	const Ran r = run({.argv = argv, .cwd = folder, .out = Sink::capture, .err_to_out = true});
	std::fputs(r.out.c_str(), stdout);
	if (r.status == 0)
		return true;
	// When a stop signal ended the build, nothing is said here and the caller stops. A non-empty
	// exec_error means c++ never started, as against a compile that failed.
	if (stop_signal == 0)
		complain(r.exec_error.empty()
		             ? _("the experiment does not build: the compiler's words are above")
		             : fill(_("the experiment cannot be built: c++ did not start ($why)"),
		                    {{"why", r.exec_error}}));
	return false;
}

} // namespace

int experiment(Tools &tools, const ExperimentOptions &o)
{
	// Any action but "new" is taken as run.
	if (o.action == "new")
		return make_new(o);
	// Made absolute because the runs happen in a scratch folder, where a relative name would point
	// elsewhere.
	const std::string folder = absolute(o.folder.empty() ? "." : o.folder);
	// Only the marker's first line counts. A folder without a marker names no experiment and is
	// refused below.
	std::string program = read_bytes(folder + "/" + marker);
	program = program.substr(0, program.find('\n'));
	if (experiment_of(program) == nullptr) {
		complain(
		    o.folder.empty() || o.folder == "."
		        ? _("this folder holds no experiment: make one with llamadas experiment "
		            "new PROGRAM")
		        : fill(_("$folder holds no experiment: make one with llamadas "
		                 "experiment new PROGRAM"),
		               {{"folder", o.folder}}));
		return 2;
	}
	if (!use_tools(tools))
		return 2;
	if (!build(folder, program))
		return stop_signal != 0 ? (stop_now(), 1) : 1;
	// trial gets the experiment's folder and program, the answers flag, and how long the changed
	// program may run.
	return trial(tools, {folder, program, o.answers, o.seconds});
}
