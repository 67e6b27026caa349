# Exact arithmetic everywhere: no fast-math, no contraction into fused
# multiply-adds, and SSE2 doubles on 32-bit x86 (never x87 extended precision).
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)
if(NOT EMSCRIPTEN AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$" OR (WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4))
  add_compile_options(-msse2 -mfpmath=sse)
endif()

set(ERASEFX_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined")
if(ERASEFX_SANITIZE)
  add_compile_options(-fsanitize=${ERASEFX_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${ERASEFX_SANITIZE})
  if(ERASEFX_SANITIZE MATCHES "undefined")
    # GCC's "undefined" group leaves both out, clang's the division by zero.
    add_compile_options(-fsanitize=float-cast-overflow,float-divide-by-zero)
    add_link_options(-fsanitize=float-cast-overflow,float-divide-by-zero)
  endif()
endif()
