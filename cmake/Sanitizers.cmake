# One option per sanitizer; ThreadSanitizer cannot be combined with the others.
if(TOLVENA_TSAN AND (TOLVENA_ASAN OR TOLVENA_UBSAN))
  message(FATAL_ERROR "ThreadSanitizer cannot be combined with ASan or UBSan")
endif()

set(_tolvena_sanitizers "")
if(TOLVENA_ASAN)
  list(APPEND _tolvena_sanitizers address)
endif()
if(TOLVENA_UBSAN)
  list(APPEND _tolvena_sanitizers undefined)
endif()
if(TOLVENA_TSAN)
  list(APPEND _tolvena_sanitizers thread)
  # Asio's reference counts use atomic_thread_fence, which GCC warns TSan does
  # not model; the counts are also ordered by their atomic operations.
  add_compile_options(-Wno-tsan)
endif()

if(_tolvena_sanitizers)
  list(JOIN _tolvena_sanitizers "," _tolvena_sanitizer_list)
  add_compile_options(-fsanitize=${_tolvena_sanitizer_list} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${_tolvena_sanitizer_list})
  if(TOLVENA_UBSAN)
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
endif()
