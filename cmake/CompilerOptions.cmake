set(CMAKE_C_STANDARD 99)
set(CMAKE_C_EXTENSIONS OFF)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# The order and precision of float operations is part of every result: no contraction, no x87.
add_compile_options(-msse4.1 -mfpmath=sse -ffp-contract=off -fno-math-errno)

if(ZELRT_SANITIZERS)
  add_compile_options(-fsanitize=${ZELRT_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${ZELRT_SANITIZERS})
endif()

# Turns on the project's warnings for one of its own targets.
function(zelrt_enable_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow $<$<BOOL:${ZELRT_WERROR}>:-Werror>)
endfunction()

# Options of the code that ships: position independent, private by default, no C++ runtime.
function(zelrt_configure_library_code target)
  zelrt_enable_warnings(${target})
  target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti -Wconversion -Wno-sign-conversion)
  set_target_properties(${target} PROPERTIES
    POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()
