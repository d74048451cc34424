# What the application and the stand-in both read: each target compiles these sources and takes
# this folder on its include path, so neither reaches into the other's tree.
set(ORVANE_COMMON_DIR "${CMAKE_CURRENT_LIST_DIR}")
set(ORVANE_COMMON_SOURCES "${ORVANE_COMMON_DIR}/geo/cambodia_provinces.cpp" "${ORVANE_COMMON_DIR}/geo/cambodia_provinces.h")
