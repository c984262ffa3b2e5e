# The Windows build's own tests, run under Wine by scripts/windows test
# (CMAKE_CROSSCOMPILING_EMULATOR is tests/windows/wine). Included from
# tests/CMakeLists.txt, after the tests both builds share.

# The built programs find Qt's plugins and translations in Qt's own folder
# (Wine's drive Z: is the root folder).
get_filename_component(qt_prefix "${Qt6_DIR}/../../.." ABSOLUTE)
file(WRITE "${PROJECT_BINARY_DIR}/qt.conf" "[Paths]\nPrefix = Z:${qt_prefix}\n")

# The printout's face, beside the built programs as the package puts it
# beside the program, registered by them as the program registers it.
file(COPY /usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf DESTINATION "${PROJECT_BINARY_DIR}/fonts")

cennik_test(tst_form3_windows output/tst_form3_windows.cpp cennik_test_support)

# The message boxes' and menus' faces on Windows' own platform, whose faces
# are the system's (the offscreen one's come from a folder).
cennik_test(tst_faces_windows platform/widgets/tst_faces_windows.cpp cennik_test_platform)
cennik_whole_archive(tst_faces_windows cennik_platform_widgets)
set_tests_properties(tst_faces_windows PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=windows;LC_ALL=C.UTF-8")

# The system half's Windows files alone (tst_filereplace, which links the
# Linux ones alone, is POSIX's own): built, not run.
add_executable(platform_system_alone platform/system/alone.cpp)
target_link_libraries(platform_system_alone PRIVATE cennik_platform_system)
cennik_whole_archive(platform_system_alone cennik_platform_system)

# Printing: Wine's spooler hands the job to CUPS, here the private print
# spooler (output/spooler, run on the build host), whose queue writes PDF.
string(MD5 build_hash "${CMAKE_CURRENT_BINARY_DIR}")
string(SUBSTRING "${build_hash}" 0 12 build_hash)
set(spooler_dir /tmp/cennik-winspooler-${build_hash})
add_test(NAME spooler_start COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/output/spooler start ${spooler_dir})
add_test(NAME spooler_stop COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/output/spooler stop ${spooler_dir})
set_tests_properties(spooler_start PROPERTIES FIXTURES_SETUP spooler)
set_tests_properties(spooler_stop PROPERTIES FIXTURES_CLEANUP spooler)

qt_add_executable(tst_printout_windows output/tst_printout_windows.cpp)
target_link_libraries(tst_printout_windows PRIVATE cennik_test_support)
# On Windows' own platform, whose fonts the printer is given as text (the
# offscreen one's would reach it as outlines, which cannot be read back).
add_test(NAME tst_printout_windows COMMAND tst_printout_windows printsOnTheDefaultPrinter)
set_tests_properties(tst_printout_windows PROPERTIES
    FIXTURES_REQUIRED spooler
    FIXTURES_SETUP printed
    TIMEOUT 120
    ENVIRONMENT "QT_QPA_PLATFORM=windows;CUPS_SERVER=${spooler_dir}/cups.sock")
# The page as the printer got it, read back on the build host.
add_test(NAME printed_page_readback
         COMMAND bash -c "for _ in $(seq 300); do [ -s '${spooler_dir}/printed.pdf' ] && break; sleep 0.1; done
                          pdftotext -layout '${spooler_dir}/printed.pdf' - | grep -q 'Electronic Prices of Auto Service Dralewin' &&
                          pdftotext '${spooler_dir}/printed.pdf' - | grep -q 'Altogehter for repairing (total) within the benefit 600 zlotys.'")
set_tests_properties(printed_page_readback PROPERTIES FIXTURES_REQUIRED "spooler;printed" DEPENDS tst_printout_windows)

# A spooler that stops taking the page: the proxy in front of the private
# spooler stalls the upload (see output/stallproxy).
add_test(NAME tst_notanswering_windows
         COMMAND bash -c "CUPS_SERVER=127.0.0.1:$(cat '${spooler_dir}/proxy.port') exec '${CMAKE_CROSSCOMPILING_EMULATOR}' '$<TARGET_FILE:tst_printout_windows>' notAnsweringIsToldByTheDeadline")
set_tests_properties(tst_notanswering_windows PROPERTIES
    FIXTURES_REQUIRED spooler
    DEPENDS printed_page_readback
    TIMEOUT 120
    ENVIRONMENT "QT_QPA_PLATFORM=windows;CENNIK_PROXY_MODE=${spooler_dir}/proxy.mode")

add_test(NAME tst_noprinter_windows COMMAND tst_printout_windows withoutPrinterTheClerkIsTold)
set_tests_properties(tst_noprinter_windows PROPERTIES
    TIMEOUT 120
    ENVIRONMENT "QT_QPA_PLATFORM=windows;CUPS_SERVER=${CMAKE_CURRENT_BINARY_DIR}/no-spooler.sock")

# The other tests run side by side in the one Wine prefix (tests/windows/run
# gives CTest a job per core), but not these. Wine's spooler reads the
# printers from CUPS into the prefix only when no other program that loaded
# it is running, and then from that program's CUPS_SERVER: a printing test
# started beside another test would find the printers the other found, or
# none. Their windows are also real ones, on the one display.
set_tests_properties(tst_printout_windows tst_notanswering_windows tst_noprinter_windows PROPERTIES RUN_SERIAL ON)

# Windows laptops at 100 to 200 % display scaling: every window fits the work
# area on Windows' own platform, one test per screen size, each on a display
# and in a copy of the Wine prefix of its own (windows/screenfit).
foreach(screen 1366x768 1600x900 1920x1080)
    add_test(NAME screenfit_${screen}
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/screenfit $<TARGET_FILE:tst_look> ${screen})
    set_tests_properties(screenfit_${screen} PROPERTIES TIMEOUT 300)
endforeach()
# The same under a window manager (Openbox), which frames the windows where
# Wine does not know the frame: a laptop's 1366 x 768 and a 1920 x 1080 screen.
foreach(screen 1366x768 1920x1080)
    add_test(NAME screenfit_${screen}_openbox
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/screenfit $<TARGET_FILE:tst_look> ${screen} openbox)
    set_tests_properties(screenfit_${screen}_openbox PROPERTIES TIMEOUT 300)
endforeach()

# Works the installer's pages for tests/windows/run; plain Windows, linked
# statically so that Wine runs it without Qt's or the runtime's folders.
add_executable(installerpage windows/installerpage.cpp)
target_link_options(installerpage PRIVATE -static)
target_link_libraries(installerpage PRIVATE shell32)
