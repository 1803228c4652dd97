# Fails when the game's executable loads any library of the window at start.
#   cmake -DDRUMROLL=<drumroll> -P tests/window_modules/loads_no_window.cmake
if(NOT DRUMROLL)
  message(FATAL_ERROR "DRUMROLL is not set")
endif()
# The dynamic loader lists every library it would load, and runs nothing.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_TRACE_LOADED_OBJECTS=1 ${DRUMROLL}
  OUTPUT_VARIABLE loaded RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT loaded MATCHES "libc\\.so")
  message(FATAL_ERROR "could not list what ${DRUMROLL} loads (${rc}):\n${loaded}")
endif()
string(REGEX MATCHALL "lib(SDL2|GL|OpenGL|EGL|asound|pulse|X11|xcb|wayland|dbus|systemd)[^ \t\n]*" window "${loaded}")
if(window)
  list(REMOVE_DUPLICATES window)
  string(REPLACE ";" " " window "${window}")
  message(FATAL_ERROR "${DRUMROLL} loads the window's libraries at start: ${window}")
endif()
message(STATUS "${DRUMROLL} starts without the window's libraries")
