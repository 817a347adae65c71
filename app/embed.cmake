# Writes a C++ source holding files as byte arrays, with a table of them
# (EmbeddedFiles, EmbeddedFileCount; see pictures.h).
#   cmake -DOUTPUT=file.cpp -DFILES="a.bmp;b.jpg" -P embed.cmake
set(arrays "")
set(table "")
set(index 0)
foreach(path IN LISTS FILES)
  get_filename_component(name "${path}" NAME)
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # 20 bytes a line
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)"
         "\\1\n    " bytes "${bytes}")
  string(APPEND arrays "const unsigned char File${index}[] = {\n    ${bytes}\n};\n\n")
  string(APPEND table "    {\"${name}\", File${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.tmp"
  "// Made by embed.cmake from the picture files; not to be edited.\n"
  "#include \"app/pictures.h\"\n\n"
  "namespace {\n\n${arrays}}  // namespace\n\n"
  "extern const TEmbeddedFile EmbeddedFiles[] = {\n${table}};\n"
  "extern const size_t EmbeddedFileCount = ${index};\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
