#pragma once
// What the program sets up before anything else, on the entry's first lines.
// On Windows the client is a windowed program: it owns no console, and a
// fatal runtime error would otherwise stop it on a modal box that a user
// started from Explorer could only dismiss. So runtime errors are reported
// on standard error, and when a console started the program its standard
// output and error are written to that console (unless they were already
// redirected to a file or a pipe); with no console at all, writes to them
// are dropped and the lines reach only the debug log. On Linux the streams
// are whatever the starting process handed over: there it does nothing.

namespace wl {
namespace platform {

void prepare_windowed_process();

}  // namespace platform
}  // namespace wl
