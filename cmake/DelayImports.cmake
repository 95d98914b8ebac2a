# Delay-import libraries for the Windows build.
#
# The loader resolves a program's import table before its entry runs, from
# the search path, which begins with the program's own folder: a copy of the
# client run from Downloads would load whatever DLL of the same name lies
# beside it. Only the system's KnownDLLs are immune (the loader takes them
# from the system folder whatever the path). Every other system library is
# therefore delay-loaded: the import library of the toolchain is replaced by
# a delay-import library of the same name, whose first call loads the DLL
# through the program's hook (source/platform/win32/library_search_win32.cpp),
# from the system folder only.
#
# wendlow_delay_import_libraries(FOLDER NAME...) makes lib<NAME>.a in FOLDER
# for each NAME, from the functions the toolchain's lib<NAME>.a exports. A
# folder searched before the toolchain's own (target_link_directories) then
# stands in for them in every link, libraries of other packages included.

function(wendlow_delay_import_libraries folder)
  file(MAKE_DIRECTORY "${folder}")
  foreach(name IN LISTS ARGN)
    set(output "${folder}/lib${name}.a")
    find_file(import_library_${name} "lib${name}.a" PATHS "${CMAKE_FIND_ROOT_PATH}/lib" NO_DEFAULT_PATH)
    set(import_library "${import_library_${name}}")
    if(NOT import_library)
      message(FATAL_ERROR "the toolchain has no import library lib${name}.a")
    endif()
    if(EXISTS "${output}" AND NOT "${import_library}" IS_NEWER_THAN "${output}")
      continue()
    endif()
    execute_process(COMMAND "${CMAKE_NM}" "${import_library}" OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "cannot list the symbols of ${import_library}")
    endif()
    # A function has a thunk (T) and an import slot (I __imp_); interface
    # identifiers, which some import libraries list the same way, are data
    # and cannot be delay-loaded.
    string(REGEX MATCHALL "[\n] *[0-9a-f]+ T [A-Za-z_][A-Za-z0-9_@]*" thunks "\n${symbols}")
    set(exports "")
    foreach(line IN LISTS thunks)
      string(REGEX REPLACE ".* T " "" function "${line}")
      if(function MATCHES "^(IID|CLSID|LIBID|DIID|GUID)_" OR NOT symbols MATCHES "I __imp_${function}\n")
        continue()
      endif()
      string(APPEND exports "  ${function}\n")
    endforeach()
    if(exports STREQUAL "")
      message(FATAL_ERROR "no functions found in ${import_library}")
    endif()
    set(definition "${folder}/${name}.def")
    file(WRITE "${definition}" "LIBRARY ${name}.dll\nEXPORTS\n${exports}")
    execute_process(COMMAND "${CMAKE_DLLTOOL}" --input-def "${definition}" --dllname "${name}.dll"
                            --output-delaylib "${output}"
                    RESULT_VARIABLE failed ERROR_VARIABLE errors)
    if(failed)
      message(FATAL_ERROR "cannot make the delay-import library of ${name}: ${errors}")
    endif()
  endforeach()
endfunction()
