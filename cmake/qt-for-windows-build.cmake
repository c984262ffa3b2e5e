# Read by Qt's own configure when scripts/windows builds Qt for Windows
# (CMAKE_PROJECT_QtBase_INCLUDE): changes to how Qt compiles, none to what it
# builds. Once every target exists, at the end of Qt's top folder:
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL cennik_qt_build_speed)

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
endfunction()
