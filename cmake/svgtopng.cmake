# Pictures drawn from their SVG sources at build time, by svgtopng
# (tools/svgtopng.cpp), which runs on the build host. A cross build (for
# Windows) is given one built for the host: scripts/windows builds it.
if(CMAKE_CROSSCOMPILING)
    set(CENNIK_HOST_SVGTOPNG "" CACHE FILEPATH "svgtopng built for the build host")
    if(NOT EXISTS "${CENNIK_HOST_SVGTOPNG}")
        message(FATAL_ERROR "A cross build needs svgtopng built for the build host: -DCENNIK_HOST_SVGTOPNG=PATH")
    endif()
    add_executable(svgtopng IMPORTED GLOBAL)
    set_target_properties(svgtopng PROPERTIES IMPORTED_LOCATION "${CENNIK_HOST_SVGTOPNG}")
endif()

# Renders SOURCE to OUTPUT, a PNG or an .ico, at SIZE (see svgtopng's usage).
function(cennik_render_svg source size output)
    get_filename_component(folder "${output}" DIRECTORY)
    add_custom_command(
        OUTPUT "${output}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${folder}"
        COMMAND svgtopng "${source}" "${size}" "${output}"
        DEPENDS svgtopng "${source}"
        VERBATIM
    )
endfunction()
