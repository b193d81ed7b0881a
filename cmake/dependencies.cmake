# libfdt and XZ Embedded, compiled unpatched. Debian has no bare-metal build of either, so by
# default their sources are taken from Debian source packages that carry a copy.

set(KOVRA_LIBFDT_DIR "" CACHE PATH "Folder with the .c and .h files of libfdt (empty: fetch them)")
set(KOVRA_XZ_DIR "" CACHE PATH "Folder with the .c and .h files of XZ Embedded (empty: fetch them)")

# Sets `result` to the folder in the variable `setting`, or else to a fetched copy of the given
# folders of `package`.
function(locate_sources result setting header name package)
  set(folder "${${setting}}")
  if(folder STREQUAL "")
    set(folder "${PROJECT_SOURCE_DIR}/build/sources/${name}")
    execute_process(
      COMMAND "${PROJECT_SOURCE_DIR}/scripts/internal/fetch-sources" "${folder}" ${package} ${ARGN}
      COMMAND_ERROR_IS_FATAL ANY)
  elseif(NOT EXISTS "${folder}/${header}")
    message(FATAL_ERROR "${setting} names '${folder}', which has no ${header}. "
                        "Set it to the library's folder, or to nothing for Debian's copy.")
  endif()
  set(${result} "${folder}" PARENT_SCOPE)
endfunction()

locate_sources(libfdt_dir KOVRA_LIBFDT_DIR libfdt.h libfdt arm-trusted-firmware lib/libfdt)
locate_sources(xz_dir KOVRA_XZ_DIR xz.h xz-embedded busybox archival/libarchive/unxz)

set(libfdt_sources fdt.c fdt_empty_tree.c fdt_ro.c fdt_rw.c fdt_sw.c fdt_wip.c)
list(TRANSFORM libfdt_sources PREPEND "${libfdt_dir}/")
add_image_library(fdt ${libfdt_sources})
target_include_directories(fdt SYSTEM PUBLIC "${libfdt_dir}")
# libfdt refuses a property of nearly 2 GiB only if its sums of offsets wrap.
target_compile_options(fdt PRIVATE -w -fwrapv)

set(xz_sources xz_dec_bcj.c xz_dec_lzma2.c xz_dec_stream.c)
list(TRANSFORM xz_sources PREPEND "${xz_dir}/")
add_image_library(xz ${xz_sources})
target_include_directories(xz SYSTEM PUBLIC "${xz_dir}")
target_compile_options(xz PRIVATE -w -includedecompress/xz_port.h)
target_link_libraries(xz PRIVATE decompress)

# The porting header says why. Other folders still see this file as C.
set_source_files_properties("${xz_dir}/xz_dec_lzma2.c" PROPERTIES LANGUAGE CXX)

# Nearly all of a boot is spent in these files, so they alone are built for speed. The options
# come from measurements with scripts/bench; docs/speed.md says what each one gives.
if(CMAKE_CROSSCOMPILING)
  set_property(SOURCE "${xz_dir}/xz_dec_lzma2.c" PROPERTY COMPILE_OPTIONS
    -O3 --param=max-inline-insns-auto=400 -funroll-loops --param=max-unroll-times=3
    -mtune=cortex-a15 -fno-schedule-insns -fschedule-fusion
    -fno-tree-loop-optimize --param=max-loop-header-insns=0 -fno-split-paths
    -fno-tree-fre -fno-tree-sink -fgcse-sm -fno-rerun-cse-after-loop)
  set_property(SOURCE "${xz_dir}/xz_dec_bcj.c" PROPERTY COMPILE_OPTIONS -O2 -funroll-loops)
endif()
