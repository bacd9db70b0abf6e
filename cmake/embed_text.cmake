# Writes OUTPUT, a C++ source defining `const char* const SYMBOL` with the
# text of INPUT, its line ends made CR LF (the Windows text form).
file(READ "${INPUT}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\\" "\\\\" text "${text}")
string(REPLACE "\"" "\\\"" text "${text}")
string(REPLACE "\n" "\\r\\n\"\n\"" text "${text}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT_NAME} by the build; edit that file instead.\n"
  "extern const char* const ${SYMBOL};\n"
  "const char* const ${SYMBOL} =\n\"${text}\";\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
