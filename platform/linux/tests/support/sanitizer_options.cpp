// LeakSanitizer: GLib allocates tables in its library constructor and keeps
// them for the life of the process by design; they are not leaks of ours.
// GLib is built without frame pointers, so only the slow unwinder sees that an
// allocation came from a library constructor.
extern "C" const char* __lsan_default_suppressions() {  // NOLINT: sanitizer hook
  return "leak:_dl_init\n";
}

extern "C" const char* __asan_default_options() {  // NOLINT: sanitizer hook
  return "fast_unwind_on_malloc=0";
}
