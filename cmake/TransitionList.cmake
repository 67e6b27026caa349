# Reads the one list of transitions (src/transitions.def) into CMake lists, in
# row order:
#   ERASEFX_TRANSITION_COUNT        number of rows
#   ERASEFX_TRANSITION_NAMES        catalogue names ("erase", "4Triangle" ...)
#   ERASEFX_TRANSITION_PROCS        procedure names
#   ERASEFX_TRANSITION_FLAGS        0 or 1
#   ERASEFX_TRANSITION_SHAPINGS     None, SineThenSmooth, Smooth or Bounce
#   ERASEFX_TRANSITION_FREI0R       frei0r plug-in names (erasefx_<name>.so)
#   ERASEFX_TRANSITION_DESCRIPTIONS one line each
set(ERASEFX_TRANSITION_LIST_FILE ${PROJECT_SOURCE_DIR}/src/transitions.def)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ERASEFX_TRANSITION_LIST_FILE})
file(STRINGS ${ERASEFX_TRANSITION_LIST_FILE} _efx_lines REGEX "^ERASEFX_TRANSITION\\(")
foreach(_v COUNT NAMES PROCS FLAGS SHAPINGS FREI0R DESCRIPTIONS)
  set(ERASEFX_TRANSITION_${_v} "")
endforeach()
set(_efx_re "^ERASEFX_TRANSITION\\(([0-9]+), \"([^\"]+)\", ([A-Za-z0-9_]+), ([01]), ([A-Za-z]+), \"([a-z0-9_]+)\", \"([^\"]*)\"\\)$")
set(_efx_expected 0)
foreach(_line IN LISTS _efx_lines)
  if(NOT _line MATCHES "${_efx_re}")
    message(FATAL_ERROR "transitions.def: cannot read the line: ${_line}")
  endif()
  if(NOT CMAKE_MATCH_1 EQUAL _efx_expected)
    message(FATAL_ERROR "transitions.def: row ${CMAKE_MATCH_1} where row ${_efx_expected} was expected")
  endif()
  list(APPEND ERASEFX_TRANSITION_NAMES "${CMAKE_MATCH_2}")
  list(APPEND ERASEFX_TRANSITION_PROCS "${CMAKE_MATCH_3}")
  list(APPEND ERASEFX_TRANSITION_FLAGS "${CMAKE_MATCH_4}")
  list(APPEND ERASEFX_TRANSITION_SHAPINGS "${CMAKE_MATCH_5}")
  list(APPEND ERASEFX_TRANSITION_FREI0R "${CMAKE_MATCH_6}")
  list(APPEND ERASEFX_TRANSITION_DESCRIPTIONS "${CMAKE_MATCH_7}")
  math(EXPR _efx_expected "${_efx_expected} + 1")
endforeach()
set(ERASEFX_TRANSITION_COUNT ${_efx_expected})
if(ERASEFX_TRANSITION_COUNT EQUAL 0)
  message(FATAL_ERROR "transitions.def lists no transition")
endif()
