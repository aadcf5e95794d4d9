# A 32-bit x86 Linux build on a 64-bit Debian machine (g++-multilib, and the
# i386 libraries of the tests: libgtest-dev:i386, libgmp-dev:i386). It runs
# the whole test suite with 32-bit pointers and sizes, as on 32-bit Windows.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
# Doubles in SSE2, as in the Windows build (see mingw-w64-i686.cmake).
set(CMAKE_C_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
