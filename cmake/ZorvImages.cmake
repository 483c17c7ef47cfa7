# Binary images assembled from sources in the repository at build time:
# 68000 programs with m68k binutils, 65C02 programs with ca65/ld65.
# Every image lands in ZORV_IMAGE_DIR as <name>.bin and is part of the
# zorv_images target, so native and Windows tests alike can read it.

set(ZORV_IMAGE_DIR "${CMAKE_BINARY_DIR}/images" CACHE INTERNAL "")
file(MAKE_DIRECTORY "${ZORV_IMAGE_DIR}")

find_program(ZORV_M68K_AS m68k-linux-gnu-as REQUIRED)
find_program(ZORV_M68K_LD m68k-linux-gnu-ld REQUIRED)
find_program(ZORV_M68K_OBJCOPY m68k-linux-gnu-objcopy REQUIRED)
find_program(ZORV_CA65 ca65 REQUIRED)
find_program(ZORV_LD65 ld65 REQUIRED)

set(_zorv_images_dir "${CMAKE_CURRENT_LIST_DIR}")
set_property(GLOBAL PROPERTY ZORV_IMAGE_FILES "")

# zorv_m68k_image(NAME n SOURCES a.s [b.s] [BASE 0xF80000] [SIZE bytes] [FILL 0xFF]
#                 [IMAGES other ...])
# Assembles for the plain 68000 and links at BASE (default 0). With SIZE the
# image is padded with FILL (default 0xFF) to exactly SIZE bytes; a larger
# program is a build error. IMAGES names images (for instance a 65C02
# program) that the sources take in with .incbin "other.bin"; they are built
# first.
function(zorv_m68k_image)
  cmake_parse_arguments(A "" "NAME;BASE;SIZE;FILL" "SOURCES;IMAGES" ${ARGN})
  set(included)
  foreach(image IN LISTS A_IMAGES)
    list(APPEND included "${ZORV_IMAGE_DIR}/${image}.bin")
  endforeach()
  if(NOT A_BASE)
    set(A_BASE 0)
  endif()
  if(NOT A_FILL)
    set(A_FILL 0xFF)
  endif()
  set(work "${CMAKE_CURRENT_BINARY_DIR}/${A_NAME}.m68k")
  set(objects)
  set(deps)
  foreach(src IN LISTS A_SOURCES)
    get_filename_component(abs "${src}" ABSOLUTE)
    get_filename_component(stem "${src}" NAME_WE)
    get_filename_component(dir "${abs}" DIRECTORY)
    file(GLOB incs "${dir}/*.inc")
    set(obj "${work}/${stem}.o")
    add_custom_command(OUTPUT "${obj}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${work}"
      COMMAND ${ZORV_M68K_AS} -m68000 --register-prefix-optional -I "${dir}" -I "${ZORV_IMAGE_DIR}" -o "${obj}" "${abs}"
      DEPENDS "${abs}" ${incs} ${included}
      COMMENT "Assembling 68000 ${A_NAME}: ${stem}.s" VERBATIM)
    list(APPEND objects "${obj}")
  endforeach()
  set(elf "${work}/${A_NAME}.elf")
  set(out "${ZORV_IMAGE_DIR}/${A_NAME}.bin")
  set(pad)
  if(A_SIZE)
    math(EXPR end "${A_BASE} + ${A_SIZE}" OUTPUT_FORMAT HEXADECIMAL)
    set(pad --gap-fill ${A_FILL} --pad-to ${end})
  endif()
  add_custom_command(OUTPUT "${out}"
    COMMAND ${ZORV_M68K_LD} -Ttext=${A_BASE} -e 0 -o "${elf}" ${objects}
    COMMAND ${ZORV_M68K_OBJCOPY} -O binary ${pad} "${elf}" "${out}"
    COMMAND ${CMAKE_COMMAND} -DFILE=${out} -DSIZE=${A_SIZE} -P "${_zorv_images_dir}/CheckImageSize.cmake"
    DEPENDS ${objects} "${_zorv_images_dir}/CheckImageSize.cmake"
    COMMENT "Linking 68000 image ${A_NAME}.bin" VERBATIM)
  add_custom_target(image_${A_NAME} DEPENDS "${out}")
  set_property(GLOBAL APPEND PROPERTY ZORV_IMAGE_FILES image_${A_NAME})
endfunction()

# zorv_6502_image(NAME n SOURCES a.s [b.s] [CONFIG file.cfg])
# Assembles for the console's 65C02 (65SC02 instruction set) and links with
# the given ld65 configuration (default: 8 KiB flat image at 0x0000).
function(zorv_6502_image)
  cmake_parse_arguments(A "" "NAME;CONFIG" "SOURCES" ${ARGN})
  if(NOT A_CONFIG)
    set(A_CONFIG "${_zorv_images_dir}/w65c02-flat8k.cfg")
  endif()
  get_filename_component(cfg "${A_CONFIG}" ABSOLUTE)
  set(work "${CMAKE_CURRENT_BINARY_DIR}/${A_NAME}.6502")
  set(objects)
  foreach(src IN LISTS A_SOURCES)
    get_filename_component(abs "${src}" ABSOLUTE)
    get_filename_component(stem "${src}" NAME_WE)
    get_filename_component(dir "${abs}" DIRECTORY)
    file(GLOB incs "${dir}/*.inc")
    set(obj "${work}/${stem}.o")
    add_custom_command(OUTPUT "${obj}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${work}"
      COMMAND ${ZORV_CA65} --cpu 65SC02 -I "${dir}" -o "${obj}" "${abs}"
      DEPENDS "${abs}" ${incs}
      COMMENT "Assembling 65C02 ${A_NAME}: ${stem}.s" VERBATIM)
    list(APPEND objects "${obj}")
  endforeach()
  set(out "${ZORV_IMAGE_DIR}/${A_NAME}.bin")
  add_custom_command(OUTPUT "${out}"
    COMMAND ${ZORV_LD65} -C "${cfg}" -o "${out}" ${objects}
    DEPENDS ${objects} "${cfg}"
    COMMENT "Linking 65C02 image ${A_NAME}.bin" VERBATIM)
  add_custom_target(image_${A_NAME} DEPENDS "${out}")
  set_property(GLOBAL APPEND PROPERTY ZORV_IMAGE_FILES image_${A_NAME})
endfunction()

# Call once after every image is declared.
function(zorv_images_target)
  get_property(targets GLOBAL PROPERTY ZORV_IMAGE_FILES)
  add_custom_target(zorv_images ALL)
  if(targets)
    add_dependencies(zorv_images ${targets})
  endif()
endfunction()
