# Writes the bytes of IN as a string_view named SYMBOL into OUT (hex escapes, so any byte is safe).
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" len)
math(EXPR count "${len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
# Break the literal into pieces so no single line grows without bound.
string(REGEX REPLACE "((\\\\x[0-9a-f][0-9a-f]){64})" "\\1\"\n\"" escaped "${escaped}")
file(WRITE "${OUT}" "#include <string_view>\nnamespace tamlo::embedded {\nextern const std::string_view ${SYMBOL};\nconst std::string_view ${SYMBOL}{\n\"${escaped}\", ${count}};\n}\n")
