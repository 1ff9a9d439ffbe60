# Libraries the engine links, all from Debian's packages (deps/debian-packages.txt).
find_package(PkgConfig REQUIRED)

add_library(qz_engine_deps INTERFACE)

# Header-only: shared_ptr, weak_ptr and enable_shared_from_this of the asset layer.
find_package(Boost REQUIRED)
target_link_libraries(qz_engine_deps INTERFACE Boost::headers)

# Image files: PNG and JPEG codecs.
pkg_check_modules(QZ_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(QZ_JPEG REQUIRED IMPORTED_TARGET libjpeg)
target_link_libraries(qz_engine_deps INTERFACE PkgConfig::QZ_PNG PkgConfig::QZ_JPEG)
# zlib: compressed XML documents and string sheets ("ZXML").
pkg_check_modules(QZ_ZLIB REQUIRED IMPORTED_TARGET zlib)
target_link_libraries(qz_engine_deps INTERFACE PkgConfig::QZ_ZLIB)
# SDL2: window, OpenGL context, events, audio output and cursor of the platform layer.
pkg_check_modules(QZ_SDL2 REQUIRED IMPORTED_TARGET sdl2)
target_link_libraries(qz_engine_deps INTERFACE PkgConfig::QZ_SDL2)

# Lua 5.1 (Debian's build, a C library: its errors longjmp).
pkg_check_modules(QZ_LUA REQUIRED IMPORTED_TARGET lua5.1)
target_link_libraries(qz_engine_deps INTERFACE PkgConfig::QZ_LUA)

# Ogg Vorbis: sounds decoded through vorbisfile's callbacks on the file layer.
pkg_check_modules(QZ_VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
target_link_libraries(qz_engine_deps INTERFACE PkgConfig::QZ_VORBISFILE)

# Xlib: full screen where no window manager answers SDL's request.
pkg_check_modules(QZ_XLIB REQUIRED IMPORTED_TARGET x11)
target_link_libraries(qz_engine_deps INTERFACE PkgConfig::QZ_XLIB)

# OpenGL 1.x with the fixed-function pipeline, and GLU for mipmaps.
pkg_check_modules(QZ_GL REQUIRED IMPORTED_TARGET gl glu)
target_link_libraries(qz_engine_deps INTERFACE PkgConfig::QZ_GL)

# libcurl (Debian's OpenSSL build): the HTTP client's transport, a multi handle polled from the
# main thread.
pkg_check_modules(QZ_CURL REQUIRED IMPORTED_TARGET libcurl)
target_link_libraries(qz_engine_deps INTERFACE PkgConfig::QZ_CURL)
