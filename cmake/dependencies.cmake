# Libraries the engine links, all from Debian's packages (deps/debian-packages.txt).
find_package(PkgConfig REQUIRED)

add_library(qz_engine_deps INTERFACE)

# SDL2: window, OpenGL context, events, audio output and cursor of the platform layer.
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
target_link_libraries(qz_engine_deps INTERFACE PkgConfig::SDL2)
