# The Windows application: every Win32 adapter of shell/, output/ and tools/
# in one library (they call each other around the one application state),
# and Zorv.exe = the entry point, that library and the resource script.
enable_language(RC)

zorv_sources(_app_sources
  "${CMAKE_SOURCE_DIR}/shell/windows"
  "${CMAKE_SOURCE_DIR}/output/windows"
  "${CMAKE_SOURCE_DIR}/tools/windows")
list(FILTER _app_sources EXCLUDE REGEX "/WinMain\\.cpp$")
add_library(zorv_app STATIC ${_app_sources})
target_include_directories(zorv_app PUBLIC "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/generated")
target_link_libraries(zorv_app PUBLIC
  zorv_tools zorv_shell zorv_output zorv_state_windows zorv_media_windows zorv::options
  d3d11 dxgi dxguid windowscodecs mfplat mfreadwrite mfuuid winmm bcrypt
  ole32 oleaut32 uuid comctl32 comdlg32 shell32 shlwapi dwmapi gdi32 user32 kernel32)

# Parsing the Windows SDK headers that the application state brings in (the
# window, Direct3D 11, Media Foundation, WIC and COM declarations) is most of
# each adapter's compile time, so they are precompiled once and shared by
# every target built on the application library (zorv_app_precompiled).
# Only SDK headers: a precompiled standard library changes which of GCC's
# optimizer warnings fire in the code that uses it.
target_precompile_headers(zorv_app PRIVATE
  <windows.h> <mmsystem.h> <objbase.h> <d3d11.h> <dxgi1_2.h>
  <mfapi.h> <mfidl.h> <mfreadwrite.h> <wincodec.h> <wrl/client.h>)

# zorv_app_precompiled(target): the target's C++ files start from the
# application library's precompiled SDK headers.
function(zorv_app_precompiled name)
  target_precompile_headers(${name} REUSE_FROM zorv_app)
endfunction()

add_subdirectory("${CMAKE_SOURCE_DIR}/resources" "${CMAKE_BINARY_DIR}/resources")

add_executable(Zorv WIN32 "${CMAKE_SOURCE_DIR}/shell/windows/WinMain.cpp" ${ZORV_RESOURCE_SCRIPT})
# A new icon, picture, manifest or notice text rebuilds the resources.
set_source_files_properties(${ZORV_RESOURCE_SCRIPT} PROPERTIES OBJECT_DEPENDS "${ZORV_RESOURCE_INPUTS}")
target_link_libraries(Zorv PRIVATE zorv_app)
zorv_app_precompiled(Zorv)
target_link_options(Zorv PRIVATE -municode)
target_include_directories(Zorv PRIVATE ${ZORV_RESOURCE_INCLUDES})
add_dependencies(Zorv zorv_icon)
set_target_properties(Zorv PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
