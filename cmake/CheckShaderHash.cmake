# cmake -DSOURCE=file.hlsl -DHEADER=file.h -P CheckShaderHash.cmake
# Fails when the SHA-256 recorded in a generated shader header is not the
# SHA-256 of its HLSL source, that is when the HLSL changed without
# scripts/compile-shaders being run. The bytecode itself is not compared.
file(SHA256 "${SOURCE}" _actual)
file(STRINGS "${HEADER}" _line REGEX "^// hlsl-sha256: [0-9a-f]+$" LIMIT_COUNT 1)
string(REGEX REPLACE "^// hlsl-sha256: " "" _recorded "${_line}")
if(NOT _recorded STREQUAL _actual)
  message(FATAL_ERROR "${HEADER} records SHA-256 '${_recorded}' but ${SOURCE} has ${_actual}: run scripts/compile-shaders")
endif()
message(STATUS "${HEADER} records the SHA-256 of ${SOURCE}")
