# Libraries the engine links, all from Debian's packages (deps/debian-packages.txt).
find_package(PkgConfig REQUIRED)

add_library(qz_engine_deps INTERFACE)

# zlib: compressed XML documents and string sheets ("ZXML").
pkg_check_modules(QZ_ZLIB REQUIRED IMPORTED_TARGET zlib)
target_link_libraries(qz_engine_deps INTERFACE PkgConfig::QZ_ZLIB)
