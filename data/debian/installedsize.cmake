# Run by CPack once it has built the .deb: writes into the package's control
# file the Installed-Size that Debian's own tools (dpkg-gencontrol) count for
# its files, each file in whole KiB and every folder as one, in place of
# CPack's, which counts folders as 4 KiB blocks. apt shows the figure and
# checks free disk space against it.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
    if(NOT deb MATCHES "\\.deb$")
        continue()
    endif()
    set(tree "${deb}.tree")
    file(REMOVE_RECURSE "${tree}")
    execute_process(COMMAND dpkg-deb --raw-extract "${deb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)

    set(size 1) # the root folder
    file(GLOB_RECURSE entries RELATIVE "${tree}" LIST_DIRECTORIES true "${tree}/*")
    foreach(entry IN LISTS entries)
        if(entry MATCHES "^DEBIAN(/|$)")
            continue()
        endif()
        set(path "${tree}/${entry}")
        if(IS_SYMLINK "${path}")
            file(READ_SYMLINK "${path}" target)
            string(LENGTH "${target}" bytes)
        elseif(IS_DIRECTORY "${path}")
            math(EXPR size "${size} + 1")
            continue()
        else()
            file(SIZE "${path}" bytes)
        endif()
        math(EXPR size "${size} + (${bytes} + 1023) / 1024")
    endforeach()

    file(READ "${tree}/DEBIAN/control" control)
    string(REGEX REPLACE "(^|\n)Installed-Size: [0-9]+\n" "\\1Installed-Size: ${size}\n" control "${control}")
    file(WRITE "${tree}/DEBIAN/control" "${control}")
    # The files keep their modes and times; root owns them, as in CPack's.
    execute_process(COMMAND dpkg-deb --root-owner-group --build "${tree}" "${deb}"
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE "${tree}")
endforeach()
