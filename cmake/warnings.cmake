# The warnings every compilation in this tree is held to. Conversions are
# on because the code moves between bytes, screen columns and file offsets
# all the time: a narrowing that is meant is written as a named cast.
set(RECMENU_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast)
if(RECMENU_WERROR)
  list(APPEND RECMENU_WARNINGS -Werror)
endif()
