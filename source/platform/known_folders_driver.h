#pragma once
// Test driver for the known folders: while an override is set, the program
// sees that folder instead of the system's.

#include "platform/wide_text.h"

namespace wl {
namespace platform {

void override_local_application_data_folder(const wide_string& folder);
void clear_local_application_data_folder_override();

void override_program_folder(const wide_string& folder);
void clear_program_folder_override();

}  // namespace platform
}  // namespace wl
