# Writes a header holding one text file as a raw string literal, so the engine's own Lua
# libraries stay real files in the tree. Run with -DIN=<file> -DOUT=<header> -DNAME=<symbol>.
file(READ "${IN}" text)
string(FIND "${text}" ")qzembed\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${IN} contains the embedding delimiter")
endif()
file(WRITE "${OUT}.tmp"
  "// Generated from ${IN} at build time; edit that file.\n#pragma once\n\n"
  "static char const ${NAME}[] = R\"qzembed(${text})qzembed\";\n")
file(RENAME "${OUT}.tmp" "${OUT}")
