// SPDX-License-Identifier: ISC
// Pictures of what one run did, drawn from what it left: the calls in its
// trace, the file's bytes, the lines a program printed. Nothing in a
// picture is fixed but its shape: another run draws another picture. At
// most 78 columns, counted as columns; box-drawing characters where the
// locale's character set is UTF-8, plain ASCII otherwise.
#pragma once

#include <string>
#include <vector>

#include "trace.hpp"

struct Glyphs {
	const char *line, *side, *top_left, *top_right, *bottom_left, *bottom_right, *tee_down,
	    *tee_up, *arrow;
};
// Box-drawing characters under a UTF-8 character set, ASCII otherwise.
const Glyphs &glyphs();
extern const Glyphs unicode_glyphs, ascii_glyphs;

// A strip of byte ranges over a line of their offsets: offsets are the
// boundaries, from the first byte to the end, and labels name the ranges.
// Each range takes its share of width columns, and is never too narrow
// for its label or for the offset at its end.
std::string strip(const std::vector<long long> &offsets, const std::vector<std::string> &labels,
                  long long width, const Glyphs &g);

// Where a trace shows a file mapped (a descriptor, not an anonymous
// mapping, in the program's own part): its length, protection, flags and
// address, all empty where it does not.
struct Mapping {
	std::string length, prot, flags, address;
};
Mapping mapping(const std::vector<Call> &calls);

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
// hereda's reads, from a trace of both processes (strace -f): the slices of
// the file in the order the reads took the one shared offset.
std::string picture_reads(const std::string &file, long long size, const std::vector<Call> &calls,
                          const Glyphs &g);
// hole's file: data and zeros, from its bytes, beside its blocks.
std::string picture_hole(const std::string &file, const std::string &bytes, long long blocks,
                         const Glyphs &g);
// inodos's lines: each name pointing at its entry's inode number; names
// of one inode drawn together.
std::string picture_names(const std::string &folder, const std::string &lines, const Glyphs &g);
