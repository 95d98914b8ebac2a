#pragma once
// The client's one diagnostic file, debug_log.txt in the log folder of the
// data folder. Every part writes to it through debug_log::write; a line is
// kept when its category mask has bit 0x1 or shares a bit with the
// debug_log_level setting. Texts are written as given: callers put
// redacted() (redaction.h) in place of every secret.

#include <atomic>
#include <cstdint>
#include <string>

namespace wl {

// The categories of log lines. A line's mask combines them (error |
// network is a network error); the debug_log_level setting picks the
// categories that are written, and `always` lines are written whatever it is.
namespace log_mask {
constexpr std::uint32_t always = 0x1;
constexpr std::uint32_t error = 0x2;
constexpr std::uint32_t warning = 0x4;
constexpr std::uint32_t scan = 0x8;  // scan information, thread start and stop
constexpr std::uint32_t debug = 0x10;
constexpr std::uint32_t lifetime = 0x20;  // constructors and destructors
constexpr std::uint32_t user_interface = 0x40;
constexpr std::uint32_t network = 0x80;
constexpr std::uint32_t service = 0x100;
constexpr std::uint32_t url_capture = 0x200;
constexpr std::uint32_t user_1 = 0x1000;
constexpr std::uint32_t user_2 = 0x2000;
constexpr std::uint32_t user_3 = 0x4000;
constexpr std::uint32_t user_4 = 0x8000;
}  // namespace log_mask

// Set by the self-test runner while one test runs: nothing is logged then.
extern std::atomic<bool> self_test_running;

class debug_log {
public:
    // Where the level comes from; none installed means the default, 0x2.
    // The settings object installs its reader once it exists. The reader
    // runs on every logging thread and must not log.
    using level_reader = std::uint32_t (*)();
    static void set_level_reader(level_reader reader);
    static std::uint32_t level();

    // Opens debug_log_path() for appending, then makes sure the log folder
    // exists (once per process; a second call does nothing).
    static void open();

    // Writes one line: the local time "%Y%m%dT%H%M%S", ":", the mask in
    // decimal, ":", the text and a line feed, flushed at once. A file that
    // has grown past 10 MiB is emptied first. Never throws for a refused or
    // lost line.
    static void write(const std::string& text, std::uint32_t mask);
    // Whether write would keep a line of this mask: a line that is costly
    // to build is built only then.
    static bool writes(std::uint32_t mask);

    // The whole file as one text; empty when it cannot be read.
    static std::string read_all();

    // Empties the file (no backup).
    static void restart();

#ifdef WENDLOW_TEST_SEAMS
    // Closes the log so that a test can open it again elsewhere.
    static void close();
#endif
};

}  // namespace wl
