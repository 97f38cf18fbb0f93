// SPDX-License-Identifier: ISC
// What a run's calls did, said in the reader's language: every count,
// offset, length and descriptor taken from the calls themselves, so that a
// changed program gets its own true account.
#pragma once

#include <string>
#include <vector>

#include "trace.hpp"

// The calls in order, as one list of phrases: "the openat of datos with
// O_RDWR|O_CREAT and mode 0600, which gave descriptor 3; 100 writes of 4
// bytes on descriptor 3; ...". Calls of one kind in a row are counted
// together. Empty where there are none.
std::string narrate(const std::vector<Call> &calls);

// The same for a trace of several processes (strace -f): each process's
// calls, said apart, the first process's first. who names each process as
// the reader should read it ("the parent", "the child"), by its position.
std::string narrate_processes(const std::vector<Call> &calls, const std::vector<std::string> &who);

// The process identifiers of a trace of several processes, in the order
// they first appear: the parent's, then the child's.
std::vector<std::string> processes(const std::vector<Call> &calls);

// The line that stands for calls like those around it, left out.
std::string left_out_said(std::size_t count);

// Items joined as a sentence joins them: "a", "a and b", "a, b and c".
std::string joined(const std::vector<std::string> &items);
