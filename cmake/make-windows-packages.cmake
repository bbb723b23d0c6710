# Run by the windows_packages target (cmake -P): installs the build into a fresh stage,
# stripped, zips it, lists its files for the installer (which installs and removes exactly
# those), and runs makensis.
file(REMOVE_RECURSE ${STAGE})
set(root ${STAGE}/${NAME})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${root} --strip
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

file(REMOVE ${ZIP} ${SETUP})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip ${NAME}
                WORKING_DIRECTORY ${STAGE} COMMAND_ERROR_IS_FATAL ANY)

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${root} ${root}/*)
list(SORT files)
set(install_lines)
set(uninstall_lines)
set(dirs)
set(size 0)
set(current_dir "")
foreach(file IN LISTS files)
  cmake_path(GET file PARENT_PATH dir)
  if(NOT dir STREQUAL current_dir)
    set(current_dir ${dir})
    if(dir STREQUAL "")
      list(APPEND install_lines "SetOutPath \"$INSTDIR\"")
    else()
      string(REPLACE "/" "\\" windows_dir "${dir}")
      list(APPEND install_lines "SetOutPath \"$INSTDIR\\${windows_dir}\"")
    endif()
    while(NOT dir STREQUAL "")
      list(APPEND dirs ${dir})
      cmake_path(GET dir PARENT_PATH dir)
    endwhile()
  endif()
  string(REPLACE "/" "\\" windows_file "${file}")
  list(APPEND install_lines "File \"${root}/${file}\"")
  list(APPEND uninstall_lines "Delete \"$INSTDIR\\${windows_file}\"")
  file(SIZE ${root}/${file} bytes)
  math(EXPR size "${size} + ${bytes}")
endforeach()
# Folders after their files, the deepest first; a folder the user put files in stays.
list(REMOVE_DUPLICATES dirs)
list(SORT dirs ORDER DESCENDING)
foreach(dir IN LISTS dirs)
  string(REPLACE "/" "\\" windows_dir "${dir}")
  list(APPEND uninstall_lines "RMDir \"$INSTDIR\\${windows_dir}\"")
endforeach()
list(JOIN install_lines "\n" text)
file(WRITE ${STAGE}/files-install.nsh "${text}\n")
list(JOIN uninstall_lines "\n" text)
file(WRITE ${STAGE}/files-uninstall.nsh "${text}\n")
math(EXPR size_kb "(${size} + 1023) / 1024")

execute_process(COMMAND ${MAKENSIS} -V2 -NOCD
                        -DVERSION=${VERSION} -DOUTFILE=${SETUP} -DICON=${ICON}
                        -DFILES_INSTALL=${STAGE}/files-install.nsh
                        -DFILES_UNINSTALL=${STAGE}/files-uninstall.nsh
                        -DSIZE_KB=${size_kb} ${NSI}
                COMMAND_ERROR_IS_FATAL ANY)
