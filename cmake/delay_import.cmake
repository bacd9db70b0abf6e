# qm_delay_import(<target> <dll> <function>:<argument bytes> ...)
#
# Links <target> against the named functions of <dll> (a system library,
# without ".dll") bound on first use rather than when the program starts:
# the loader then neither loads <dll> nor the libraries <dll> needs before
# the program's own code has run. An import library of that kind is made
# with dlltool from a definition file listing just these functions; on i686
# the functions are stdcall, whose symbols carry their argument bytes
# (ShellExecuteA@24) while the library exports the plain name.
function(qm_delay_import target dll)
  set(def ${CMAKE_BINARY_DIR}/delay-import/${dll}.def)
  set(lib ${CMAKE_BINARY_DIR}/delay-import/lib${dll}-delay.a)
  set(text "LIBRARY ${dll}.dll\nEXPORTS\n")
  foreach(entry ${ARGN})
    string(REPLACE ":" ";" parts ${entry})
    list(GET parts 0 name)
    list(GET parts 1 bytes)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      string(APPEND text "${name}@${bytes}\n")
    else()
      string(APPEND text "${name}\n")
    endif()
  endforeach()
  file(CONFIGURE OUTPUT ${def} CONTENT "${text}" @ONLY)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(kill_at -k)
  endif()
  add_custom_command(OUTPUT ${lib}
    COMMAND ${CMAKE_DLLTOOL} ${kill_at} --input-def ${def} --output-delaylib ${lib}
    DEPENDS ${def}
    COMMENT "Making the delay-load import library of ${dll}.dll"
    VERBATIM)
  add_custom_target(${dll}_delay_import DEPENDS ${lib})
  add_dependencies(${target} ${dll}_delay_import)
  target_link_libraries(${target} PUBLIC ${lib})
endfunction()
