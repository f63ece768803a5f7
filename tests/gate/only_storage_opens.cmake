cmake_minimum_required(VERSION 3.20)
# Storage is the one way to the files: every open, create, read, write,
# rename and removal of a name goes through its FileSystem, which keeps the
# rules (nothing blocks on a FIFO, nothing is made through a link, our own
# files are never an output) and lets the fault tests fail any call. This
# fails when code of a program outside storage/ calls the file system
# itself.
#   cmake -DSOURCE_DIR=<checkout> -P tests/gate/only_storage_opens.cmake

# The terminal reads and writes its own tty (and the pipe its resize signal
# wakes it through): no name is opened there.
set(allowed terminal/terminal.cpp)

# Every folder of the programs' code; not storage itself, nor the tests,
# benchmarks, fuzz targets and picture renderer, which set up and read back
# files of their own (the pseudo-terminal harness among them).
set(not_programs storage tests bench fuzz docs cmake scripts packaging man)
file(GLOB folders LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
set(rooms "")
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY ${SOURCE_DIR}/${folder} AND NOT folder IN_LIST not_programs AND NOT folder MATCHES "^(build|\\.)")
    list(APPEND rooms ${folder})
  endif()
endforeach()
set(system_calls "open|openat|creat|rename|renameat|unlink|unlinkat|mkstemp|mkdtemp|fopen|symlink|readlink|mkdir|rmdir|write|read|pread|pwrite|ftruncate|truncate|fsync|lstat|stat|fstat|opendir|access|realpath|fchmod|chmod|copy_file_range")
set(calls
  "(^|[^A-Za-z0-9_])::(${system_calls}) *\\("
  "(^|[^A-Za-z0-9_:.>])(fopen|mkstemp|mkdtemp|creat|openat|opendir|realpath) *\\("
  "std::[io]?fstream"
  "filesystem::(remove|rename|create_|copy|resize_file|permissions)")

set(found "")
foreach(room IN LISTS rooms)
  file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${room}/*.cpp ${SOURCE_DIR}/${room}/*.hpp)
  foreach(source IN LISTS sources)
    if(source IN_LIST allowed)
      continue()
    endif()
    file(READ ${SOURCE_DIR}/${source} text)
    foreach(call IN LISTS calls)
      string(REGEX MATCHALL "${call}" hits "${text}")
      foreach(hit IN LISTS hits)
        string(REGEX REPLACE "^[^:A-Za-z]" "" hit "${hit}")
        string(APPEND found "  ${source}: ${hit}\n")
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(found)
  message(FATAL_ERROR "Files reached around storage's FileSystem:\n${found}"
                      "Go through storage/ (FileSystem and the gate's opens) instead.")
endif()
