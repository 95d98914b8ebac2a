#pragma once
// Where the program's libraries come from. On Windows the loader looks in
// the program's own folder first: a copy of the client started from a
// downloads folder would load any DLL of a system library's name planted
// beside it. The program's entry calls this on its first line, so every
// later load (by the program, its libraries or the system on its behalf)
// searches the system folder only; the system libraries that are not the
// system's KnownDLLs are delay-loaded, and always from the system folder
// (cmake/DelayImports.cmake). Linux loads only from the system's library
// paths and the program's own run path: there it does nothing.

namespace wl {
namespace platform {

void load_libraries_from_system_folder_only();

}  // namespace platform
}  // namespace wl
