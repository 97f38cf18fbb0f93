# SPDX-License-Identifier: ISC
# The 32-bit x86 build, where int and long are 32 bits wide: the same
# compiler with -m32 (Debian's g++-multilib). The build still runs on this
# machine, so it is not a cross build.
set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")
