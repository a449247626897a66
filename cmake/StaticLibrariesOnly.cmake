# Included after project() by the Windows toolchain: find static archives, not
# the import libraries of DLLs.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
