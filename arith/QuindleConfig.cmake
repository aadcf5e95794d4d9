# find_package(Quindle): the imported target Quindle::quindle, a static library
# whose include directory holds quindle/qn.h and quindle/mp.h. Linking it brings
# in Quindle::platform, the library's few system services.
include(${CMAKE_CURRENT_LIST_DIR}/QuindleTargets.cmake)
