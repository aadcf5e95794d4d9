# What the two Windows toolchains share, included by mingw-w64-i686.cmake and
# mingw-w64-x86_64.cmake once they have set mingw_prefix (the cross
# compiler's target triple, i686-w64-mingw32 or x86_64-w64-mingw32).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_RC_COMPILER ${mingw_prefix}-windres)

# Libraries and headers from the cross compiler's own tree only; programs run
# during the build (and the tests' helpers) are the build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One file that needs no runtime DLLs (libstdc++, libgcc, winpthread).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
