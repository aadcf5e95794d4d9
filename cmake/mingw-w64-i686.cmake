# Cross-compiling for 32-bit Windows with Debian's mingw-w64 i686 compiler
# (package g++-mingw-w64-i686-posix): a PE32 console program.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(mingw_prefix i686-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_prefix}-gcc)
set(CMAKE_CXX_COMPILER ${mingw_prefix}-g++)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

# Doubles in SSE2 registers, not on the x87 unit: x87 keeps 80-bit
# intermediates, which the exactness arguments of the floating-point fast
# paths do not allow for (and it is several times slower). Every processor
# that runs a current Windows has SSE2.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
