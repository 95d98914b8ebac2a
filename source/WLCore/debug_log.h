#pragma once
// The client's one diagnostic file, debug_log.txt in the log folder of the
// data folder. Every part writes to it through debug_log::write.

#include <cstdint>
#include <string>

namespace wl {

class debug_log {
public:
    // Opens the log for appending (once per process).
    static void open();
    // Writes one line when the mask has bit 0x1 or shares a bit with the
    // debug_log_level setting. Never throws for a refused line.
    static void write(const std::string& text, std::uint32_t mask);
    // The whole file as one text; empty when it cannot be read.
    static std::string read_all();
    // Empties the file.
    static void restart();
};

}  // namespace wl
