# 64-bit ARM Linux (Debian's arm64) from an x86-64 Debian machine: Debian's cross compiler and
# the arm64 libraries of its multiarch (dpkg --add-architecture arm64). `make arm64` uses it.
# Programs built here run under qemu-aarch64 (qemu-user), which CMake then calls for them, with
# the arm64 C library of the multiarch (libc6:arm64): the cross compiler's own copy in
# /usr/aarch64-linux-gnu can be an older build than that one, and the two mixed hang in
# pthread_create.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /)
# Multiarch keeps the arm64 libraries in /usr/lib/aarch64-linux-gnu and shares /usr/include:
# no sysroot, and pkg-config reads the arm64 packages' files only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(CMAKE_PROGRAM_PATH /usr/bin)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
