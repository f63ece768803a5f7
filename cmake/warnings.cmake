# The warnings every compilation in this tree is held to. Conversions are
# on because the code moves between bytes, screen columns and file offsets
# all the time: a narrowing that is meant is written as a named cast.
set(RECMENU_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast)
# GCC 12's optimiser reports ordinary std::string concatenation ("x" + s) as
# an overlapping memcpy (GCC bug 105329, mended in GCC 13). Chasing that
# shape out of every file by hand did not hold, and the warning has found
# nothing real here, so it is off for that compiler alone.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND RECMENU_WARNINGS -Wno-restrict)
endif()
if(RECMENU_WERROR)
  list(APPEND RECMENU_WARNINGS -Werror)
endif()
