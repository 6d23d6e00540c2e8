# Writes a C++ source that defines one byte array with the contents of a file.
# Usage: cmake -DINPUT=file -DOUTPUT=source.cpp -DHEADER=include/path.h -DNAMESPACE=ns -DNAME=symbol -P embed-bytes.cmake
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT}
     "// Generated from ${INPUT}; do not edit.\n#include \"${HEADER}\"\n\nnamespace ${NAMESPACE} {\n\n"
     "namespace {\nconstexpr unsigned char bytes[] = {${bytes}};\n}  // namespace\n\n"
     "std::string_view ${NAME}() {\n    return {reinterpret_cast<const char*>(bytes), sizeof bytes};\n}\n\n"
     "}  // namespace ${NAMESPACE}\n")
