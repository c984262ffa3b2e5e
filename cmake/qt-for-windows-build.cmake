# Read by Qt's own configure when scripts/windows builds Qt for Windows
# (CMAKE_PROJECT_QtBase_INCLUDE): changes to how Qt compiles, none to what it
# builds. Once every target exists, at the end of Qt's top folder:
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL cennik_qt_build_speed)
set(cennik_qt_unity "${CMAKE_CURRENT_LIST_DIR}/qt-for-windows-unity.py")

function(cennik_qt_build_speed)
    # The Windows platform plugin is the one large part of Qt built without
    # a precompiled header: each of its 50 files parses Gui's and Windows'
    # headers again (half of its compile time).
    if(TARGET QWindowsIntegrationPlugin)
        target_precompile_headers(QWindowsIntegrationPlugin PRIVATE
            "${QtBase_SOURCE_DIR}/src/gui/kernel/qt_gui_pch.h"
            <QtCore/qt_windows.h>
            <QtGui/private/qguiapplication_p.h>
            <qpa/qplatformintegration.h>
            <qpa/qplatformwindow.h>)
    endif()
    # HarfBuzz is written to be compiled as one file (its harfbuzz.cc
    # includes every shaping source); its font subsetter, which is not in
    # that file, stays file by file.
    if(TARGET BundledHarfbuzz)
        get_target_property(sources BundledHarfbuzz SOURCES)
        list(FILTER sources INCLUDE REGEX "hb-subset")
        set_source_files_properties(${sources} TARGET_DIRECTORY BundledHarfbuzz
            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        set_target_properties(BundledHarfbuzz PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
    endif()
    # Qt's own modules and plugins in batches too, but for the sources that
    # sharing a batch could change: qt-for-windows-unity.py says which may
    # share one, and the rest stay file by file.
    foreach(target IN ITEMS Core Gui Widgets PrintSupport Test
            QWindowsIntegrationPlugin QOffscreenIntegrationPlugin QWindowsVistaStylePlugin)
        if(TARGET ${target})
            cennik_qt_batches(${target})
        endif()
    endforeach()
endfunction()

function(cennik_qt_batches target)
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(listing "")
    foreach(source IN LISTS sources)
        if(NOT IS_ABSOLUTE "${source}")
            set(source "${dir}/${source}")
        endif()
        # Compiled without the precompiled header: it sets something up
        # before Qt's headers that a batch would have read already.
        get_source_file_property(own_headers "${source}" TARGET_DIRECTORY ${target} SKIP_PRECOMPILE_HEADERS)
        if(NOT own_headers)
            string(APPEND listing "${source}\n")
        endif()
    endforeach()
    # What every source has read before its own lines: the precompiled header.
    get_target_property(precompiled ${target} PRECOMPILE_HEADERS)
    if(NOT precompiled)
        set(precompiled "")
    endif()
    set(read_first "")
    foreach(header IN LISTS precompiled)
        string(REGEX REPLACE "^\\$<.*>:(.*)>$" "\\1" header "${header}")
        string(REGEX REPLACE "^\"(.*)\"$" "\\1" header "${header}")
        if(header MATCHES "^[^<]" AND NOT IS_ABSOLUTE "${header}")
            set(header "${dir}/${header}")
        endif()
        if(header)
            list(APPEND read_first "${header}")
        endif()
    endforeach()
    set(plan "${CMAKE_BINARY_DIR}/batches/${target}")
    file(WRITE "${plan}.sources" "${listing}")
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    execute_process(
        COMMAND "${Python3_EXECUTABLE}" "${cennik_qt_unity}" "${plan}.sources"
            "${QtBase_SOURCE_DIR}" "${CMAKE_BINARY_DIR}"
            --system ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES} --read-first ${read_first}
        OUTPUT_VARIABLE batches ERROR_VARIABLE why RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "qt-for-windows-unity.py failed on ${target}:\n${why}")
    endif()
    file(WRITE "${plan}.alone" "${why}")
    string(REGEX MATCHALL "[^\n]+" batches "${batches}")
    foreach(line IN LISTS batches)
        string(REGEX MATCH "^([^\t]*)\t(.*)$" line "${line}")
        set_source_files_properties("${CMAKE_MATCH_2}" TARGET_DIRECTORY ${target}
            PROPERTIES UNITY_GROUP ${CMAKE_MATCH_1})
    endforeach()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()
