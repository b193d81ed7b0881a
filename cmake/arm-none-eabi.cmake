# The bare-metal toolchain. Only its compiler and headers are used, none of its libraries.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_CXX_COMPILER arm-none-eabi-g++)
set(CMAKE_ASM_COMPILER arm-none-eabi-gcc)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# The same sources give the same image, whatever flags the environment holds for other programs.
foreach(variable CFLAGS CXXFLAGS ASMFLAGS LDFLAGS)
  unset(ENV{${variable}})
endforeach()
