// Options of AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer,
// built into every program of a sanitizer build. The environment variables
// (ASAN_OPTIONS, ...) still override them.

extern "C" {

const char* __asan_default_options();
const char* __lsan_default_suppressions();
const char* __ubsan_default_options();

const char* __asan_default_options() { return "detect_leaks=1:abort_on_error=1"; }

// One-time allocations inside system libraries that live until the process ends.
const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libX11.so\n"
           "leak:libxcb.so\n";
}

const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

}  // extern "C"
