# Writes a C++ source that carries a file's bytes:
#   cmake -DINPUT=file -DOUTPUT=out.cpp -DSYMBOL=name -P Embed.cmake
# defines `const unsigned char wl::resources::NAME[]` and `NAME_size`.
file(READ "${INPUT}" bytes HEX)
string(LENGTH "${bytes}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
# One line of 32 bytes at a time keeps the source readable by tools.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.new"
  "// Generated from ${INPUT}; do not edit.\n#include <cstddef>\n\nnamespace wl {\nnamespace resources {\n\n"
  "extern const unsigned char ${SYMBOL}[];\nextern const std::size_t ${SYMBOL}_size;\n"
  "const unsigned char ${SYMBOL}[] = {\n${bytes}\n0x00};\nconst std::size_t ${SYMBOL}_size = ${size};\n\n"
  "}  // namespace resources\n}  // namespace wl\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
