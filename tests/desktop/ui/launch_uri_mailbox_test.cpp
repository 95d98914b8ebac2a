// One client per session over the fake single-instance service: which
// arguments are launch URIs, when the mutex is taken, what a second start
// writes into the mailbox (and refuses to), the mailbox's log lines and
// failures, and the UI loop's read, which takes a URI once and survives a
// handler that throws.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "desktop/ui/launch_uri_mailbox.h"
#include "support/fakes/fake_single_instance.h"
#include "support/installed.h"
#include "support/recording_shell.h"
#include "support/ui_logic_fixture.h"

namespace wl {
namespace tests {
namespace {

using platform::mailbox_step;

template <class Shell>
class mailbox_fixture : public ui_logic_test<Shell> {
protected:
    mailbox_fixture() { wl::tests::forget_single_instance_state(); }
    ~mailbox_fixture() override { wl::tests::forget_single_instance_state(); }

    bool forward(std::vector<std::string> arguments) {
        std::vector<const char*> argv;
        for (const std::string& each : arguments) argv.push_back(each.c_str());
        return forward_launch_uri(static_cast<int>(argv.size()), argv.data());
    }
    std::vector<std::int32_t> queued_kinds() {
        std::vector<std::int32_t> kinds;
        for (ui_event event = this->shell.pop_event(); event.kind != UI_EVENT_NONE; event = this->shell.pop_event()) {
            kinds.push_back(event.kind);
        }
        return kinds;
    }
    // The other instance's mailbox as text up to its first NUL; "(none)"
    // when it was never made.
    std::string mailbox_text() {
        const auto bytes = instances.mailbox_bytes("WendFile");
        if (!bytes) return "(none)";
        return platform::mailbox_text(bytes->data(), bytes->size());
    }
    bool mailbox_all_zero() {
        const auto bytes = instances.mailbox_bytes("WendFile");
        if (!bytes) return false;
        for (const char each : *bytes) {
            if (each != '\0') return false;
        }
        return true;
    }

    installed<fake_single_instance> instances;
};

using LaunchUriMailboxTest = mailbox_fixture<recording_shell>;

struct first_start_case {
    const char* name;
    std::vector<std::string> arguments;
    int mutex_calls_while_forwarding;
    std::vector<std::int32_t> handled;
};

TEST_F(LaunchUriMailboxTest, AFirstStartHandlesItsLaunchUrisInOrderAndStaysTheOneInstance) {
    const std::vector<first_start_case> cases = {
        {"no argument", {"wendlow.exe"}, 0, {}},
        {"a URI later in an argument", {"wendlow.exe", "--open", "x wendlow://assistant/open"}, 0, {}},
        {"the scheme in upper case", {"wendlow.exe", "WENDLOW://assistant/open"}, 0, {}},
        {"one URI", {"wendlow.exe", "wendlow://assistant/open"}, 1, {UI_EVENT_SHOW_ASSISTANT}},
        {"two URIs",
         {"wendlow.exe", "wendlow://assistant/focus", "--x", "wendlow://assistant/open"},
         1,
         {UI_EVENT_OPEN_FOCUS_SESSION, UI_EVENT_SHOW_ASSISTANT}},
        {"a link of no known path", {"wendlow.exe", "wendlow://elsewhere"}, 1, {}},
    };
    for (const first_start_case& one : cases) {
        installed<fake_single_instance> fresh;
        wl::tests::forget_single_instance_state();
        guard.clear_log();
        EXPECT_FALSE(forward(one.arguments)) << one.name;
        EXPECT_EQ(fresh.mutex_calls(), one.mutex_calls_while_forwarding) << one.name;
        EXPECT_EQ(queued_kinds(), one.handled) << one.name;
        EXPECT_FALSE(another_instance_running()) << one.name;
        EXPECT_FALSE(another_instance_running()) << one.name;
        EXPECT_EQ(fresh.mutex_calls(), 1) << one.name << ": the mutex is taken once per process";
        EXPECT_EQ(logged("Wendlow launched with URI parameters: "), one.mutex_calls_while_forwarding == 1) << one.name;
        EXPECT_FALSE(fresh.mailbox_bytes("WendFile")) << one.name << ": only step 6 makes the mailbox";
    }
}

struct second_start_case {
    const char* name;
    std::vector<std::string> arguments;
    std::string written;  // the mailbox's text afterwards
    std::vector<std::string> logged;
};

TEST_F(LaunchUriMailboxTest, ASecondStartHandsOnlyItsFirstLaunchUriToTheRunningInstance) {
    const std::string longest = "wendlow://assistant/open?" + std::string(2047 - 25, 'a');
    const std::string too_long = longest + "b";
    const std::vector<second_start_case> cases = {
        {"one URI",
         {"wendlow.exe", "wendlow://assistant/open"},
         "wendlow://assistant/open",
         {"Writing to Memory File: wendlow://assistant/open", "Opened Wendlow Memory Mapped File.",
          "Copying the following message to Memory Mapped file: wendlow://assistant/open"}},
        {"two URIs",
         {"wendlow.exe", "wendlow://assistant/focus", "wendlow://assistant/open"},
         "wendlow://assistant/focus",
         {}},
        {"a token",
         {"wendlow.exe", "wendlow://activate?token=S3cr3t-1&TOKEN=S3cr3t-2"},
         "wendlow://activate?token=S3cr3t-1&TOKEN=S3cr3t-2",
         {"Copying the following message to Memory Mapped file: wendlow://activate?token=[redacted]&TOKEN=[redacted]"}},
        {"2047 bytes", {"wendlow.exe", longest}, longest, {}},
        {"2048 bytes",
         {"wendlow.exe", too_long},
         "",
         {"ERROR: The launch URI is 2048 bytes long; the Memory Mapped file takes at most 2047. It was not copied."}},
    };
    for (const second_start_case& one : cases) {
        installed<fake_single_instance> running;
        running.hold_elsewhere("WendlowMutex");
        running.create_elsewhere("WendFile");
        wl::tests::forget_single_instance_state();
        guard.clear_log();
        EXPECT_TRUE(forward(one.arguments)) << one.name;
        const auto bytes = running.mailbox_bytes("WendFile");
        EXPECT_EQ(platform::mailbox_text(bytes->data(), bytes->size()), one.written) << one.name;
        for (const std::string& line : one.logged) EXPECT_TRUE(logged(line)) << one.name << ": " << line;
        EXPECT_FALSE(logged("Wendlow launched with URI parameters")) << one.name;
        EXPECT_FALSE(logged("S3cr3t")) << one.name;
        EXPECT_TRUE(queued_kinds().empty()) << one.name << ": nothing is handled here";
        EXPECT_TRUE(another_instance_running()) << one.name;
        EXPECT_EQ(running.mutex_calls(), 1) << one.name;
    }
}

struct failed_hand_over_case {
    const char* name;
    bool mailbox_exists;
    mailbox_step failing;
    std::string logged;
};

TEST_F(LaunchUriMailboxTest, ASecondStartWhoseHandOverFailsLogsItAndStillEnds) {
    const std::vector<failed_hand_over_case> cases = {
        {"no mailbox", false, mailbox_step::none,
         "ERROR: Failed to open the Memory Mapped File. Error: 2   - The system cannot find the file specified."},
        {"refused open", true, mailbox_step::open,
         "ERROR: Failed to open the Memory Mapped File. Error: 5   - Access is denied."},
        {"refused view", true, mailbox_step::map,
         "ERROR: Failed to open memory buffer for Memory Mapped file. Error: 5   - Access is denied."},
    };
    for (const failed_hand_over_case& one : cases) {
        installed<fake_single_instance> running;
        running.hold_elsewhere("WendlowMutex");
        if (one.mailbox_exists) running.create_elsewhere("WendFile");
        if (one.failing != mailbox_step::none) running.fail_next(one.failing, 5, "Access is denied.");
        wl::tests::forget_single_instance_state();
        guard.clear_log();
        EXPECT_TRUE(forward({"wendlow.exe", "wendlow://assistant/open"})) << one.name;
        EXPECT_TRUE(logged(one.logged)) << one.name << "\n" << guard.log_text();
        EXPECT_FALSE(logged("Copying the following message")) << one.name;
    }
}

TEST_F(LaunchUriMailboxTest, AMutexThatCannotBeMadeCountsAsAnotherInstance) {
    instances.fail_mutex(5);
    instances.create_elsewhere("WendFile");
    EXPECT_TRUE(forward({"wendlow.exe", "wendlow://assistant/open"}));
    EXPECT_EQ(mailbox_text(), "wendlow://assistant/open");
    EXPECT_TRUE(another_instance_running());
}

struct create_case {
    const char* name;
    mailbox_step failing;
    std::string logged;
    bool usable;
};

TEST_F(LaunchUriMailboxTest, TheFirstInstanceMakesItsMailboxOrRunsWithoutOne) {
    const std::vector<create_case> cases = {
        {"made", mailbox_step::none, "Created Wendlow Memory Mapped File.", true},
        {"refused", mailbox_step::create,
         "ERROR: Failed to create Memory Mapped File. Error: 1450   - Insufficient system resources exist to complete "
         "the requested service.",
         false},
        {"no view", mailbox_step::map,
         "ERROR: Failed to open memory buffer for Memory Mapped file. Error: 1450   - Insufficient system resources "
         "exist to complete the requested service.",
         false},
    };
    for (const create_case& one : cases) {
        installed<fake_single_instance> own;
        if (one.failing != mailbox_step::none) {
            own.fail_next(one.failing, 1450, "Insufficient system resources exist to complete the requested service.");
        }
        wl::tests::forget_single_instance_state();
        guard.clear_log();
        create_launch_uri_mailbox();
        EXPECT_TRUE(logged(one.logged)) << one.name << "\n" << guard.log_text();
        own.write_from_elsewhere("WendFile", "wendlow://assistant/open");
        EXPECT_EQ(read_launch_uri_mailbox(), one.usable) << one.name;
        EXPECT_EQ(queued_kinds().size(), one.usable ? 1u : 0u) << one.name;
    }
}

TEST_F(LaunchUriMailboxTest, TheLoopsReadTakesAUriOnceAndLogsItWithoutItsToken) {
    create_launch_uri_mailbox();
    EXPECT_FALSE(read_launch_uri_mailbox()) << "an empty mailbox";
    instances.write_from_elsewhere("WendFile", "wendlow://assistant/focus");
    EXPECT_TRUE(read_launch_uri_mailbox());
    EXPECT_TRUE(mailbox_all_zero());
    EXPECT_FALSE(read_launch_uri_mailbox()) << "taken once";
    EXPECT_EQ(queued_kinds(), std::vector<std::int32_t>{UI_EVENT_OPEN_FOCUS_SESSION});
    const std::string log = guard.log_text();
    const std::size_t clearing = log.find(":2:Clearing the Memory Mapped file.\n");
    const std::size_t received = log.find(":2:Wendlow received URI message: wendlow://assistant/focus\n");
    ASSERT_NE(clearing, std::string::npos) << log;
    EXPECT_LT(clearing, received);

    // A mailbox full to the last byte, without a NUL: all 2048 bytes are read.
    instances.write_from_elsewhere("WendFile", "wendlow://assistant/open?" + std::string(2048 - 25, 'q'));
    EXPECT_TRUE(read_launch_uri_mailbox());
    EXPECT_TRUE(mailbox_all_zero());
    EXPECT_EQ(queued_kinds(), std::vector<std::int32_t>{UI_EVENT_SHOW_ASSISTANT});

    guard.clear_log();
    const char with_tail[] = "wendlow://activate?tOkEn=S3cr3t-3\0junk";
    instances.write_from_elsewhere("WendFile", std::string(with_tail, sizeof with_tail - 1));
    EXPECT_TRUE(read_launch_uri_mailbox());
    EXPECT_TRUE(logged("Wendlow received URI message: wendlow://activate?tOkEn=[redacted]\n")) << guard.log_text();
    EXPECT_FALSE(logged("S3cr3t")) << guard.log_text();

    close_launch_uri_mailbox();
    close_launch_uri_mailbox();
    instances.write_from_elsewhere("WendFile", "wendlow://assistant/open");
    EXPECT_FALSE(read_launch_uri_mailbox()) << "a closed mailbox is not read";
}

// The sign-in's question fails: the loop's read must not pass it on.
class throwing_shell : public recording_shell {
public:
    bool show_confirm_box(const std::string&, const std::string&) override { throw std::runtime_error("no dialog"); }
};

using LaunchUriMailboxThrowTest = mailbox_fixture<throwing_shell>;

TEST_F(LaunchUriMailboxThrowTest, AHandlerThatThrowsIsDroppedAndTheNextUriIsStillRead) {
    sign_in();
    create_launch_uri_mailbox();
    instances.write_from_elsewhere("WendFile", "wendlow://activate?token=S3cr3t-4");
    EXPECT_NO_THROW(read_launch_uri_mailbox());
    EXPECT_TRUE(mailbox_all_zero());
    instances.write_from_elsewhere("WendFile", "wendlow://assistant/open");
    EXPECT_TRUE(read_launch_uri_mailbox());
    EXPECT_EQ(queued_kinds(), std::vector<std::int32_t>{UI_EVENT_SHOW_ASSISTANT});
    EXPECT_FALSE(logged("S3cr3t"));
}

}  // namespace
}  // namespace tests
}  // namespace wl
