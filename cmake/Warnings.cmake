# Project-wide warnings; CI builds with them as errors.
function(tolvena_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
                                           -Wnon-virtual-dtor -Wold-style-cast
                                           -Wcast-align -Woverloaded-virtual
                                           # designated initializers rely on member defaults
                                           -Wno-missing-field-initializers)
  if(TOLVENA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

