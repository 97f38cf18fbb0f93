# SPDX-License-Identifier: ISC
# Some compilers (GCC 12 on s390x) put AddressSanitizer's description of an
# inline function's stack frame outside the function's COMDAT group, so a
# program whose objects share such a function cannot link: ".LASANPC...
# referenced in section .data.rel.ro.local ... defined in discarded
# section". Two objects that share one are linked here; where they cannot,
# the stack is left out of the instrumentation, and the rest stays on.
set(dir ${CMAKE_BINARY_DIR}/asan-stack-check)
file(WRITE ${dir}/shared.hpp
	"inline int shared(int i) { volatile char a[16] = {}; a[i & 15] = 1; return a[0]; }\n")
file(WRITE ${dir}/one.cpp "#include \"shared.hpp\"\nint one(int i) { return shared(i); }\n")
file(WRITE ${dir}/two.cpp
	"#include \"shared.hpp\"\nint one(int);\nint main(int argc, char **) { return one(argc) + shared(argc); }\n")
try_compile(ASAN_STACK_LINKS ${dir}/build SOURCES ${dir}/one.cpp ${dir}/two.cpp
	COMPILE_DEFINITIONS -O0 -fPIE -fsanitize=address
	LINK_OPTIONS -fsanitize=address
	OUTPUT_VARIABLE asan_stack_output)
if(NOT ASAN_STACK_LINKS)
	message(STATUS "This compiler's AddressSanitizer stack descriptions break COMDAT: "
		"the stack is not instrumented (--param=asan-stack=0)")
	add_compile_options(--param=asan-stack=0)
endif()
