# Compiles a probe the way a library compiles its own sources, and passes only when the probe's
# header is not found: every source of the library must be compiled from its include root, and
# the probe, linked beside them there, is compiled with the library's include directories.
#   cmake -DCOMPILER=c++ -DROOT=<root> -DSOURCES=<a|b|...> -DINCLUDES=<a|b|...>
#         -DPROBE=<probe.cpp> -DHEADER=<header as included> -P include_probe.cmake
string(REPLACE "|" ";" _sources "${SOURCES}")
string(REPLACE "|" ";" _includes "${INCLUDES}")
foreach(_s ${_sources})
  cmake_path(IS_PREFIX ROOT "${_s}" NORMALIZE _inside)
  if(NOT _inside)
    message(FATAL_ERROR "${_s} is compiled from outside the include root ${ROOT}")
  endif()
endforeach()
list(GET _sources 0 _first)
get_filename_component(_dir ${_first} DIRECTORY)
get_filename_component(_name ${PROBE} NAME_WE)
set(_link ${_dir}/include_probe_${_name}.cpp)
file(CREATE_LINK ${PROBE} ${_link} SYMBOLIC)
set(_flags)
foreach(_i ${_includes})
  list(APPEND _flags -I${_i})
endforeach()
set(ENV{LC_ALL} C)
execute_process(COMMAND ${COMPILER} -std=c++20 -fsyntax-only ${_flags} ${_link}
  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
file(REMOVE ${_link})
if(_rc EQUAL 0)
  message(FATAL_ERROR "${PROBE} compiled as a source of the library: ${HEADER} was found")
endif()
string(FIND "${_out}" "${HEADER}: No such file or directory" _at)
if(_at EQUAL -1)
  message(FATAL_ERROR "${PROBE} failed otherwise than by a missing ${HEADER}:\n${_out}")
endif()
