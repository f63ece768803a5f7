# The warnings every compilation in this tree is held to. Conversions are
# on because the code moves between bytes, screen columns and file offsets
# all the time: a narrowing that is meant is written as a named cast.
set(RECMENU_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast)
# GCC 12's optimiser (the Release build) reports a restrict overlap inside
# std::string for "literal" + a temporary string, a false alarm of that
# compiler fixed in the next: off there, or the library's own code fails it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND RECMENU_WARNINGS -Wno-restrict)
endif()
if(RECMENU_WERROR)
  list(APPEND RECMENU_WARNINGS -Werror)
endif()
