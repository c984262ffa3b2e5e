# The Windows installer (NSIS) and the portable .zip: the program in one
# folder with all it loads (Qt's libraries and plugins, the MinGW runtime,
# Qt's Polish and German translations for the message boxes' Yes and No, the
# narrow form font and the printout's) and the licences they come under.

# Qt for Windows, as scripts/windows built it.
get_filename_component(qt_prefix "${Qt6_DIR}/../../.." ABSOLUTE)
foreach(library Core Gui Widgets PrintSupport)
    install(FILES "${qt_prefix}/bin/Qt6${library}.dll" DESTINATION .)
endforeach()
install(FILES "${qt_prefix}/plugins/platforms/qwindows.dll" DESTINATION plugins/platforms)
install(FILES "${qt_prefix}/plugins/styles/qwindowsvistastyle.dll" DESTINATION plugins/styles)
# Qt finds its plugins and translations in the program's folder.
# (Not beside the built programs, which the tests run against Qt's own folder.)
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/installed/qt.conf" "[Paths]\nPrefix = .\nPlugins = plugins\nTranslations = translations\n")
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/installed/qt.conf" DESTINATION .)

# The compiler's own runtime, which the program and Qt need.
foreach(library libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=${library}
                    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
        message(FATAL_ERROR "The MinGW runtime's ${library} is not to be found")
    endif()
    install(FILES "${found}" DESTINATION .)
endforeach()

# Taken from the build host's Debian packages: the same files the Linux
# program uses (qt6-translations-l10n, fonts-liberation).
set(CENNIK_QT_TRANSLATIONS /usr/share/qt6/translations CACHE PATH "Qt's translations (qtbase_*.qm)")
set(CENNIK_NARROW_FONTS /usr/share/fonts/truetype/liberation CACHE PATH "Liberation Sans Narrow's folder")
install(FILES "${CENNIK_QT_TRANSLATIONS}/qtbase_pl.qm" "${CENNIK_QT_TRANSLATIONS}/qtbase_de.qm" DESTINATION translations)
# The narrow form face, and the printout's face (Liberation Sans), which the
# program registers for itself rather than trust the system to have Arial.
install(FILES "${CENNIK_NARROW_FONTS}/LiberationSansNarrow-Regular.ttf"
              "${CENNIK_NARROW_FONTS}/LiberationSansNarrow-Bold.ttf"
              "${CENNIK_NARROW_FONTS}/LiberationSans-Regular.ttf" DESTINATION fonts)
install(FILES /usr/share/doc/fonts-liberation/copyright DESTINATION licenses RENAME Liberation-fonts.txt)
install(FILES /usr/share/common-licenses/LGPL-3 DESTINATION licenses RENAME Qt-LGPL-3.txt)
install(FILES /usr/share/common-licenses/GPL-3 DESTINATION licenses RENAME GPL-3.txt)
# The program's own terms, as the installer shows them, for the portable folder too.
foreach(language en pl de)
    install(FILES "${PROJECT_SOURCE_DIR}/data/windows/licence-${language}.txt" DESTINATION licenses
            RENAME Cennik-${language}.txt)
endforeach()

# Shipped without their debug sections (CPACK_STRIP_FILES strips only the
# program): Qt's libraries and the compiler's runtime come with them.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        file(GLOB_RECURSE libraries \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/*.dll\")
        foreach(library IN LISTS libraries)
            execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug \"\${library}\" COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
    endif()")

set(CPACK_GENERATOR NSIS ZIP)
# The installer's script is ours (cmake/nsis/NSIS.template.in): CPack's own
# puts the program in bin\, keys each version apart and cannot wait for the
# running program.
list(PREPEND CMAKE_MODULE_PATH "${CMAKE_CURRENT_LIST_DIR}/nsis")
# Windows' version information has four numbers.
string(REGEX MATCHALL "[0-9]+" numbers "${PROJECT_VERSION}.0.0.0")
list(SUBLIST numbers 0 4 numbers)
list(JOIN numbers . CPACK_CENNIK_FILE_VERSION)
set(CPACK_CENNIK_LICENCE_DIR "${PROJECT_SOURCE_DIR}/data/windows")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Cennik)
set(CPACK_NSIS_PACKAGE_NAME "Cennik - Auto Serwis Dralewin")
set(CPACK_NSIS_DISPLAY_NAME "Cennik - Auto Serwis Dralewin")
set(CPACK_NSIS_MUI_ICON "${PROJECT_BINARY_DIR}/src/icons/cennik.ico")
set(CPACK_NSIS_MUI_UNIICON "${PROJECT_BINARY_DIR}/src/icons/cennik.ico")
# cennik-<version>-setup.exe and cennik-<version>-portable.zip.
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/windows-package-names.cmake")
