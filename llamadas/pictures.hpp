// SPDX-License-Identifier: ISC
// Pictures of what one run did, drawn from what it left: the calls in its
// trace, the file's bytes, the lines a program printed. Nothing in a
// picture is fixed but its shape: another run draws another picture, a
// changed program's included. Within text_width() columns, counted as
// columns; box-drawing characters where the locale's character set is
// UTF-8, plain ASCII otherwise.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "trace.hpp"

struct Glyphs {
	const char *line, *side, *top_left, *top_right, *bottom_left, *bottom_right, *tee_down,
	    *tee_up, *tee_right, *tee_left, *arrow;
};
// Box-drawing characters under a UTF-8 character set, ASCII otherwise.
const Glyphs &glyphs();
extern const Glyphs unicode_glyphs, ascii_glyphs;

// A strip of byte ranges over a line of their offsets: offsets are the
// boundaries, from the first byte to the end, and labels name the ranges.
// Each range takes its share of width columns, and is never too narrow
// for its label or for the offset at its end; the widest give way where
// those make the strip wider than width.
std::string strip(const std::vector<long long> &offsets, const std::vector<std::string> &labels,
                  long long width, const Glyphs &g);

// Where a trace shows a file mapped (a descriptor, not an anonymous
// mapping, in the program's own part): its length, protection, flags and
// address, all empty where it does not.
struct Mapping {
	std::string length, prot, flags, address;
};
Mapping mapping(const std::vector<Call> &calls);

// Whether a file's first bytes are the integers, as this machine stores them.
bool holds_the_array(const std::string &bytes, bool little_endian);
// The integer array file: the integers read back (in the byte order given),
// the zeros, the stretch byte and the length; with the writer's trace, also
// the window mapped over it and the writes that reached the file.
std::string picture_array(const std::string &file, const std::string &bytes, bool with_trace,
                          const std::vector<Call> &calls, bool little_endian, const Glyphs &g);
// lee's window: the mapping its trace shows, over the file.
std::string picture_window(const std::string &file, long long size, const std::vector<Call> &calls,
                           const Glyphs &g);
// vigila's select: each FIFO as the run left it, from the writer's trace
// beside it if there was a writer, whether select found it ready, and ret.
std::string picture_select(const std::vector<Call> &calls, bool with_writer,
                           const std::vector<Call> &writer, const Glyphs &g);

// The open files of a trace of one or more processes (strace -f), as the
// kernel kept them: each open makes one, a fork gives the child the
// parent's, and a read moves the offset of the one it reads through.
struct Read {
	std::string pid, text;
	long long at = 0, count = 0; // where in the file, and how many bytes
	bool before_fork = false;
	std::string label{}; // what the process printed it under ("p" for "p) ..."), or ""
};
struct OpenFile {
	std::string path, flags;
	long long offset = 0; // where the run left it
	// Each process's descriptor that pointed at it, and whether it was
	// closed and then opened again on another open file.
	struct Holder {
		std::string pid, fd;
		bool reused = false;
	};
	std::vector<Holder> holders{};
	std::vector<Read> reads{};
};
struct Files {
	std::vector<OpenFile> open;
	std::vector<std::string> pids; // the first process, then those it made
};
Files open_files(const std::vector<Call> &calls);
// hereda's figure: each process's descriptor, the open file it points at
// with its offset, and the inode behind it; then the slices of the file in
// the order the reads took them.
std::string picture_open_files(const std::string &file, long long size, const std::string &inode,
                               const std::vector<Call> &calls, const Glyphs &g);
// The stretches of a file that its writes covered, from a trace: where
// each write on the file's descriptor began, and how much it wrote.
struct Span {
	long long from, size;
};
std::vector<Span> writes_of(const std::vector<Call> &calls);
// hole's file: data and zeros, from its bytes, beside its blocks; zeros
// that no write covered, where the writes are known, are the hole.
std::string picture_hole(const std::string &file, const std::string &bytes, long long blocks,
                         const std::optional<std::vector<Span>> &writes, const Glyphs &g);
// inodos's lines: each name pointing at its entry's inode number; names
// of one inode drawn together.
std::string picture_names(const std::string &folder, const std::string &lines, const Glyphs &g);
