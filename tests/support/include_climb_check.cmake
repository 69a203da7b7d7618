# Passes only when no quoted include of the given files, looked up beside the file as the compiler
# first does (the engine's files are compiled from their links in its include root), reaches a
# file outside that root: a relative path can climb out of the root however deep the root lies.
#   cmake -DROOT=<root> -DSOURCES=<a|b|...> -P include_climb_check.cmake
# The headers linked in the root are checked with the sources.
string(REPLACE "|" ";" _files "${SOURCES}")
file(GLOB_RECURSE _headers LIST_DIRECTORIES false "${ROOT}/*.h")
list(APPEND _files ${_headers})
set(_reached)
foreach(_file ${_files})
  file(STRINGS "${_file}" _lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  get_filename_component(_dir "${_file}" DIRECTORY)
  foreach(_line ${_lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" _included "${_line}")
    set(_path "${_dir}/${_included}")
    cmake_path(NORMAL_PATH _path)
    cmake_path(IS_PREFIX ROOT "${_path}" NORMALIZE _inside)
    if(NOT _inside AND EXISTS "${_path}")
      list(APPEND _reached "${_file}: \"${_included}\" reaches ${_path}")
    endif()
  endforeach()
endforeach()
if(_reached)
  list(JOIN _reached "\n" _text)
  message(FATAL_ERROR "quoted includes reach outside the include root ${ROOT}:\n${_text}")
endif()
