#pragma once
// The console side of a windowed program's start (platform/process_start.h).

namespace wl {
namespace platform {

// Points standard output and error that go nowhere at the console of the
// process that started this one, when it has one. A stream already
// redirected (to a file, a pipe or a console) stays as it is.
void write_unredirected_output_to_parent_console();

}  // namespace platform
}  // namespace wl
