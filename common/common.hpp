// SPDX-License-Identifier: ISC
// The helpers that the seven programs share.
//
// Helpers whose names begin with x end the program when their call fails,
// after the system error report; the caller never sees the failure.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

// The integer array file: element i holds first_value + i at offset 4 * i,
// and a zero byte at stretch_offset makes the whole window part of the file.
inline constexpr int element_count = 100;
inline constexpr std::int32_t first_value = 10000;
inline constexpr std::size_t window_length = 1024;
inline constexpr off_t stretch_offset = 1024;
inline constexpr mode_t array_mode = 0600;
// The reader prints 100 elements; a regular file shorter than this does not hold them.
inline constexpr off_t array_bytes = off_t{element_count} * off_t{sizeof(std::int32_t)};

// "uso: " + name + operands on standard error, status 1. The name is
// argv[0] as invoked, or own_name when the argument list is empty.
[[noreturn]] void usage(char *const argv[], const char *own_name, const char *operands);

// The integer array programs' frame: "Uso: " + name + " <archivo>", status 2.
[[noreturn]] void array_usage(char *const argv[], const char *own_name);

// text + path + tail and a newline on standard error, then exit with status:
// a failure that no system call reported.
[[noreturn]] void fail(const char *text, const char *path, const char *tail, int status);

// perror(text), then exit with status.
[[noreturn]] void die(const char *text, int status);

// The same, with the path joined to the text first, whatever its length.
[[noreturn]] void die(const char *text, const char *path, int status);

// Keeps descriptors 0, 1 and 2 taken, so that no file the program opens
// can land on one of them (output to one that was closed still fails), and
// gives standard output its buffer. Called first thing after the argument
// count is checked.
void prepare_std_streams();

// Flushes the line just written to standard output: "Al escribir la salida", status 1.
void xflush();

// Writes all len bytes, continuing after a partial write, and seeks to an
// absolute offset: "Al escribir el archivo " + path, status 1.
void xwrite(int fd, const void *buf, std::size_t len, const char *path);
void xlseek(int fd, off_t offset, const char *path);

// Opens the integer array file read-write (created 0600, never truncated),
// writes the stretch byte and returns the descriptor positioned at offset 0.
int prepare_for_writing(const char *path);
