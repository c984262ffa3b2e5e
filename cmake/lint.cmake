# Included after project() in the lint step's folder (scripts/lint gives it
# as CMAKE_PROJECT_INCLUDE): there only Qt's generated headers are built, and
# a target's moc and uic are then not to wait for the libraries it links.
# (CMake sets this default in project() itself, so the command line cannot.)
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)
