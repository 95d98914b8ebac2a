#pragma once
// The error reporter of the core services. Contract violations (a caller
// using a value in a way its kind does not allow) end the process here, so
// that they show up in the debug log instead of corrupting data further on.

namespace wl {

#if defined(__GNUC__) && !defined(__clang__)
#define WL_PRINTF_FORMAT(format_index, first_argument) \
    __attribute__((format(gnu_printf, format_index, first_argument)))
#elif defined(__clang__)
#define WL_PRINTF_FORMAT(format_index, first_argument) \
    __attribute__((format(printf, format_index, first_argument)))
#else
#define WL_PRINTF_FORMAT(format_index, first_argument)
#endif

// Formats `format` printf-style into a bounded buffer (at most 4095 bytes of
// text). When `condition` is false nothing else happens and the caller goes
// on. When it is true the text is written to the debug log (mask 0x1), a
// failed-assertion report goes to the standard error stream, and the process
// ends through std::abort. `source_file` and `line` name the caller.
void report_error(bool condition, const char* source_file, int line, const char* format, ...)
    WL_PRINTF_FORMAT(4, 5);

}  // namespace wl
