# Run at install time: installs the DLLs that the program and its plugins
# need, found in the toolchain's folders; what is in none of them is
# Windows' own. Given OFERTIS_BINARIES (the program first, then the plugins),
# OFERTIS_DLL_FOLDERS, OFERTIS_OBJDUMP, OFERTIS_STRIP and OFERTIS_DLL_NAMES (a
# scratch folder).
#
# CMake looks DLLs up by their names in lower case, as Windows would; on
# this case-sensitive file system, the scratch folder holds a link in lower
# case to each DLL of the folders (the first folder's wins).
file(REMOVE_RECURSE ${OFERTIS_DLL_NAMES})
file(MAKE_DIRECTORY ${OFERTIS_DLL_NAMES})
foreach(folder IN LISTS OFERTIS_DLL_FOLDERS)
    file(GLOB dlls ${folder}/*.dll)
    foreach(dll IN LISTS dlls)
        get_filename_component(name ${dll} NAME)
        string(TOLOWER ${name} name)
        if(NOT EXISTS ${OFERTIS_DLL_NAMES}/${name})
            file(CREATE_LINK ${dll} ${OFERTIS_DLL_NAMES}/${name} SYMBOLIC)
        endif()
    endforeach()
endforeach()

set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND ${OFERTIS_OBJDUMP})
list(POP_FRONT OFERTIS_BINARIES program)
file(GET_RUNTIME_DEPENDENCIES
    EXECUTABLES ${program}
    MODULES ${OFERTIS_BINARIES}
    DIRECTORIES ${OFERTIS_DLL_NAMES}
    RESOLVED_DEPENDENCIES_VAR found
    UNRESOLVED_DEPENDENCIES_VAR windows_own)
foreach(dll IN LISTS found)
    file(REAL_PATH ${dll} real)
    file(INSTALL ${real} DESTINATION ${CMAKE_INSTALL_PREFIX})
endforeach()

# With --strip, the DLLs and plugins too (MinGW's and Qt's keep their symbols
# and debugging sections otherwise).
if(CMAKE_INSTALL_DO_STRIP)
    file(GLOB_RECURSE installed ${CMAKE_INSTALL_PREFIX}/*.dll)
    foreach(dll IN LISTS installed)
        execute_process(COMMAND ${OFERTIS_STRIP} --strip-unneeded ${dll} COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
endif()
