# Libraries the engine links, all from Debian's packages (deps/debian-packages.txt).
find_package(PkgConfig REQUIRED)

add_library(qz_engine_deps INTERFACE)
