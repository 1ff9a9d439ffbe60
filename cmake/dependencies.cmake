# Libraries the engine links, all from Debian's packages (deps/debian-packages.txt).
find_package(PkgConfig REQUIRED)

add_library(qz_engine_deps INTERFACE)

# Lua 5.1 (Debian's build, a C library: its errors longjmp).
pkg_check_modules(QZ_LUA REQUIRED IMPORTED_TARGET lua5.1)
target_link_libraries(qz_engine_deps INTERFACE PkgConfig::QZ_LUA)
