# How the image's own code is compiled, for the target and for the host.

add_compile_options(-g -Wall -Wextra -Werror)
include_directories("${PROJECT_SOURCE_DIR}")

add_library(image_options INTERFACE)
target_compile_options(image_options INTERFACE
  "$<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions;-fno-rtti;-Wconversion;-Wshadow>")

add_library(sanitizers INTERFACE)

if(CMAKE_CROSSCOMPILING)
  add_compile_options(
    -march=armv4 -marm -mfloat-abi=soft -mno-unaligned-access -Os
    -ffreestanding -fPIE -fvisibility=hidden -ffunction-sections -fdata-sections
    "$<$<COMPILE_LANGUAGE:C,CXX>:-includearch/hidden_symbols.h>"
    "$<$<COMPILE_LANGUAGE:ASM>:-Wa,--fatal-warnings>")
  add_link_options(-nostdlib -Wl,--gc-sections,--fatal-warnings,--no-warn-rwx-segments)

  # Everything that scripts/internal/link-image needs.
  add_custom_target(image_parts)
else()
  add_compile_options(-O1)
  set(sanitize -fsanitize=address,undefined -fno-sanitize-recover=all)
  target_compile_options(sanitizers INTERFACE ${sanitize})
  target_link_options(sanitizers INTERFACE ${sanitize})
endif()

# An archive of code that goes into the image. On the host it is built with sanitizers.
function(add_image_library name)
  add_library(${name} STATIC ${ARGN})
  target_link_libraries(${name} PRIVATE image_options PUBLIC sanitizers)
  if(CMAKE_CROSSCOMPILING)
    set_target_properties(${name} PROPERTIES ARCHIVE_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/lib")
    if(NOT name STREQUAL runtime)
      target_link_libraries(${name} PRIVATE runtime)
    endif()
    add_dependencies(image_parts ${name})
    set_property(GLOBAL APPEND PROPERTY image_libraries ${name})
  endif()
endfunction()

# Runs a linker script of this folder through the preprocessor, into the top build folder.
function(add_linker_script target script)
  set(output "${PROJECT_BINARY_DIR}/${script}")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_C_COMPILER}" -E -P -undef -x c "-I${PROJECT_SOURCE_DIR}"
            -MD -MF "${output}.d" -MQ "${output}"
            "${CMAKE_CURRENT_SOURCE_DIR}/${script}" -o "${output}"
    DEPENDS ${script}
    DEPFILE "${output}.d"
    VERBATIM)
  add_custom_target(${target} DEPENDS "${output}")
endfunction()

# A program for the target that is linked by `script` and stored as the flat file `file`.
function(add_flat_program name file script)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE image_options runtime)
  target_link_options(${name} PRIVATE "-T${script}")
  set_target_properties(${name} PROPERTIES SUFFIX .elf LINK_DEPENDS "${script}")
  add_custom_command(
    OUTPUT "${PROJECT_BINARY_DIR}/${file}"
    COMMAND "${CMAKE_OBJCOPY}" -O binary "$<TARGET_FILE:${name}>" "${PROJECT_BINARY_DIR}/${file}"
    DEPENDS ${name}
    VERBATIM)
  add_custom_target(${name}_file ALL DEPENDS "${PROJECT_BINARY_DIR}/${file}")
endfunction()
