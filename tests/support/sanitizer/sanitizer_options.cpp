// Sanitizer settings compiled into every test binary, so they hold however the binary is
// started. Every report ends the process with a failure.
extern "C" {

char const* __asan_default_options() {
    // The GL tests preload Mesa's driver, which puts it ahead of the ASan runtime.
    return "detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:"
           "verify_asan_link_order=0";
}

char const* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

char const* __lsan_default_options() { return "suppressions=" QZ_LSAN_SUPPRESSIONS; }

}  // extern "C"
