# Cross build for 64-bit ARM Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu). The C++ runtime is linked in, so that the
# program needs only the C library of the machine it runs on; glibc
# itself stays shared, since a static one cannot load the locale that tells
# whether the terminal speaks UTF-8. Here the programs run under qemu-user
# (qemu-user-static) with the cross C library of /usr/aarch64-linux-gnu, the
# one they were linked with; the library path keeps the loader from taking
# a multiarch arm64 C library of another build, where one is installed.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libstdc++ -static-libgcc")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L /usr/aarch64-linux-gnu
    -E LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib)
