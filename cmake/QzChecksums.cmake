# Install script, run after every other install rule of the Windows build:
# writes SHA256SUMS.txt at the top of the install with one line per installed
# file, "<sum>  <path>" as sha256sum prints and checks it. It sums what this
# install wrote (the install manifest so far), not whatever else the prefix holds.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(files "")
foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  cmake_path(NORMAL_PATH file)
  cmake_path(RELATIVE_PATH file BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" OUTPUT_VARIABLE relative)
  list(APPEND files "${relative}")
endforeach()
list(REMOVE_ITEM files SHA256SUMS.txt)
list(REMOVE_DUPLICATES files)
list(SORT files)
set(lines "")
foreach(relative IN LISTS files)
  file(SHA256 "${root}/${relative}" sum)
  string(APPEND lines "${sum}  ${relative}\n")
endforeach()
file(WRITE "${root}/SHA256SUMS.txt" "${lines}")
message(STATUS "Installing: ${root}/SHA256SUMS.txt")
