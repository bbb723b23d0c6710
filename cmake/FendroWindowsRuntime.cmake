# What a Windows program that links Qt needs beside it, in one list for the build tree and
# the install tree: the Qt DLLs, the platform plugins (qwindows for the desktop, qoffscreen
# for tests without a display), the native style, and the MinGW runtime DLLs Qt was linked
# with. windeployqt is not part of a cross build; this is the short list it would copy.
#
# fendro_shares_qt_runtime(TARGET) marks a program as one of those: it links the runtime
# DLLs rather than a copy of the runtime, and the files are copied into the build tree's
# bin/ before it is linked, so that it runs there as it does installed.

set(fendro_qt_dlls Qt6::Core Qt6::Gui Qt6::Widgets)
set(fendro_qt_plugins_platforms Qt6::QWindowsIntegrationPlugin Qt6::QOffscreenIntegrationPlugin)
set(fendro_qt_plugins_styles Qt6::QWindowsVistaStylePlugin)

# The compiler's own DLLs: C++ library, unwinder, threads.
set(fendro_mingw_dlls)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know where ${dll} is")
  endif()
  list(APPEND fendro_mingw_dlls ${path})
endforeach()

set(fendro_dll_files ${fendro_mingw_dlls})
foreach(target IN LISTS fendro_qt_dlls)
  list(APPEND fendro_dll_files $<TARGET_FILE:${target}>)
endforeach()
set(fendro_platform_files)
foreach(target IN LISTS fendro_qt_plugins_platforms)
  list(APPEND fendro_platform_files $<TARGET_FILE:${target}>)
endforeach()
set(fendro_style_files)
foreach(target IN LISTS fendro_qt_plugins_styles)
  list(APPEND fendro_style_files $<TARGET_FILE:${target}>)
endforeach()

# The tests' Qt Test goes into the build tree only.
set(fendro_build_dll_files ${fendro_dll_files})
if(BUILD_TESTING)
  list(APPEND fendro_build_dll_files $<TARGET_FILE:Qt6::Test>)
endif()
add_custom_target(fendro_qt_runtime
  COMMAND ${CMAKE_COMMAND} -E make_directory bin/platforms bin/styles
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${fendro_build_dll_files} bin/
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${fendro_platform_files} bin/platforms/
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${fendro_style_files} bin/styles/
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Copying the Qt and MinGW runtime DLLs and plugins into bin/"
  VERBATIM)

install(FILES ${fendro_dll_files} DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${fendro_platform_files} DESTINATION ${CMAKE_INSTALL_BINDIR}/platforms)
install(FILES ${fendro_style_files} DESTINATION ${CMAKE_INSTALL_BINDIR}/styles)
# The terms Qt is shipped under, and where its sources are.
get_target_property(fendro_qt_core_dll Qt6::Core LOCATION)
cmake_path(GET fendro_qt_core_dll PARENT_PATH fendro_qt_bin)
set(fendro_qt_doc ${fendro_qt_bin}/../share/doc/qt6-base)
if(EXISTS ${fendro_qt_doc}/SOURCE)
  install(FILES ${fendro_qt_doc}/LICENSES/LGPL-3.0-only.txt ${fendro_qt_doc}/LICENSES/GPL-3.0-only.txt
                ${fendro_qt_doc}/SOURCE
          DESTINATION ${CMAKE_INSTALL_BINDIR}/licenses/Qt)
endif()

function(fendro_shares_qt_runtime target)
  set_property(TARGET ${target} PROPERTY FENDRO_SHARED_RUNTIME ON)
  add_dependencies(${target} fendro_qt_runtime)
endfunction()
