# find_package(Quindle): the imported targets Quindle::quindle, the shared
# library libquindle.so.1, and Quindle::quindle_static, the static library
# (which brings in Quindle::platform, the library's few system services).
# Their include directory holds quindle/qn.h and quindle/mp.h.
include(${CMAKE_CURRENT_LIST_DIR}/QuindleTargets.cmake)
