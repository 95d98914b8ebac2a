// A second start of the client, as the single-instance tests need one: it
// takes the named mutex and, when another process holds it, hands its URI
// over through the mailbox. Its exit code tells the test what it found:
//   single_instance_helper MUTEX MAILBOX [URI]
//   10  no other instance (it held the mutex until it ended)
//   11  another instance; the URI, when given, written into its mailbox
//   12  another instance; its mailbox could not be opened
//   13  another instance; the URI was refused (longer than the mailbox takes)
//   2   wrong arguments
#include <string>

#include "platform/single_instance.h"

namespace {

int run(int argc, char** argv) {
    if (argc < 3) return 2;
    wl::platform::single_instance_service& instances = wl::platform::current_single_instance();
    if (!instances.take_named_mutex(argv[1]).another_instance) return 10;
    if (argc < 4) return 11;
    wl::platform::mailbox_result opened = instances.open_mailbox(argv[2]);
    if (!opened.mailbox) return 12;
    return opened.mailbox->write(argv[3]) ? 11 : 13;
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
