// SPDX-License-Identifier: ISC
// llamadas mark: the teacher's side of a lab. Each hand-in's quiz is drawn
// again from its seed, each question run here, with the programs the quiz
// would use, and each answer marked by what the run says. A run that many
// hand-ins share is made once.
#pragma once

#include <string>
#include <vector>

#include "tools.hpp"

// How the marks are written: a table for a person, CSV for a spreadsheet
// or a grade import (a header, then per student the identifier, the score,
// what it is out of and a column per question), or the same as JSON, a
// line per student.
enum class Marks { table, csv, json };

// The hand-ins' marks on standard output, what there is to say about them
// on standard error. Its exit status: 0 where every hand-in was marked,
// 1 where some were skipped (each named, with why) or a run said nothing.
int mark_hand_ins(const Tools &tools, const std::vector<std::string> &files, Marks marks);
