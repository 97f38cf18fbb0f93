// SPDX-License-Identifier: ISC
// The two subcommands, and what they share about the machine they run on.
#pragma once

#include <string>

#include "run.hpp"

// Whether this machine stores a word least significant byte first.
bool host_little_endian();

// A file's bytes, or "" where it cannot be read.
std::string read_bytes(const std::string &path);

// llamadas tour: the guided run; its exit status.
int tour(const Tools &tools, bool espera);
// llamadas quiz: one question on each program, drawn from seed; with key,
// the answers and no questions asked. Its exit status.
int quiz(const Tools &tools, unsigned long long seed, bool key);
