# Cross-compiling for 64-bit Windows with Debian's mingw-w64 x86-64 compiler
# (package g++-mingw-w64-x86-64-posix): a PE32+ console program.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(mingw_prefix x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_prefix}-g++-posix)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

# x86-64 computes doubles in SSE2 registers whatever the flags, as the
# exactness arguments of the floating-point fast paths require.
