# Debian's cross compiler for one CPU, named by its triple, with qemu's user mode to run what it
# builds: -DCMAKE_TOOLCHAIN_FILE=tests/cpus/toolchain.cmake -DINTRO_CPU=aarch64-linux-gnu, and
# -DINTRO_CPU_QEMU=NAME where qemu names the CPU otherwise (i386 for i686), -DINTRO_CPU_LIBRARIES=DIR
# for a folder holding that CPU's Debian libraries unpacked. Programs are linked statically, so
# qemu needs no copy of the CPU's system libraries.
# Each CPU gets the compiler's defaults, as Debian builds for it: i686 the x87 FPU without SSE2;
# all but i686 an unsigned char.
set(CMAKE_SYSTEM_NAME Linux)
string(REGEX MATCH "^[^-]+" CMAKE_SYSTEM_PROCESSOR "${INTRO_CPU}")
set(CMAKE_CXX_COMPILER ${INTRO_CPU}-g++)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES INTRO_CPU INTRO_CPU_QEMU INTRO_CPU_LIBRARIES)
if(NOT INTRO_CPU_QEMU)
  set(INTRO_CPU_QEMU ${CMAKE_SYSTEM_PROCESSOR})
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${INTRO_CPU_QEMU})

# Libraries and headers from that CPU's folder only, never the build machine's.
if(INTRO_CPU_LIBRARIES)
  set(CMAKE_FIND_ROOT_PATH ${INTRO_CPU_LIBRARIES})
else()
  set(CMAKE_FIND_ROOT_PATH /usr/${INTRO_CPU})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
