# Writes a C++ source that holds every file below DIST as bytes.
#   cmake -DDIST=<dir> -DOUT=<file.cpp> -P embed.cmake
file(GLOB_RECURSE files RELATIVE "${DIST}" "${DIST}/*")
list(SORT files)
if(NOT files)
  message(FATAL_ERROR "no front-end files in ${DIST}")
endif()

set(body "")
set(table "")
set(index 0)
foreach(name IN LISTS files)
  file(READ "${DIST}/${name}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  # One string literal per 32 bytes, every byte as an escape.
  string(REPEAT "[0-9a-f]" 64 line_pattern)
  string(REGEX REPLACE "(${line_pattern})" "\\1\n" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
  string(REGEX REPLACE "\n$" "" escaped "${escaped}")
  string(REPLACE "\n" "\"\n    \"" escaped "${escaped}")
  set(lines "    \"${escaped}\"\n")
  # The files sit in a section of their own, its start on a 64 KiB boundary:
  # beside the read-only data that start-up reads, the kernel's read-around
  # of those pages would map the page's bytes too, though nobody asked for
  # them yet. Only what is served is then resident.
  if(index EQUAL 0)
    set(placement "alignas(65536) ")
  else()
    set(placement "")
  endif()
  string(APPEND body "${placement}__attribute__((section(\"tankwright_frontend\"))) constexpr char file_${index}[] =\n${lines};\n")
  string(APPEND table "    {\"${name}\", std::string_view(file_${index}, ${size})},\n")
  math(EXPR index "${index} + 1")
endforeach()

file(WRITE "${OUT}.tmp" "// Generated from the front-end build. Do not edit.
#include \"assets/frontend.hpp\"

namespace tankwright::assets {

namespace {

${body}
constexpr File files[] = {
${table}};

}  // namespace

std::span<const File> Frontend() { return files; }

}  // namespace tankwright::assets
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
