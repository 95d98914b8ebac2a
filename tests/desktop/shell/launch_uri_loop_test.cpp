// The shell's loop reads the launch-URI mailbox once a second as one more
// due time of its sleep (no polling in between), and the ticks after the
// read carry out what the link asked for.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "desktop/ui/launch_uri_mailbox.h"
#include "shell_fixture.h"
#include "support/fakes/fake_single_instance.h"

namespace wl {
namespace tests {
namespace {

class LaunchUriLoopTest : public ShellTest {
protected:
    LaunchUriLoopTest() {
        wl::tests::forget_single_instance_state();
        shell.show_after_each_tick([this] { ticks_run.fetch_add(1); });
    }
    ~LaunchUriLoopTest() override {
        shell.show_after_each_tick(nullptr);
        close_launch_uri_mailbox();
        wl::tests::forget_single_instance_state();
    }

    // Waits (bounded, in real time) until the loop ran `count` ticks in all
    // and sleeps again.
    bool ticked_and_sleeping(std::size_t count) {
        for (int spin = 0; spin < 20000000 && ticks_run.load() < count; ++spin) std::this_thread::yield();
        return ticks_run.load() >= count && clock.await_waiting(1);
    }
    bool mailbox_holds_text() {
        const auto bytes = instances.mailbox_bytes("WendFile");
        return bytes && (*bytes)[0] != '\0';
    }

    installed<fake_single_instance> instances;
    std::atomic<std::size_t> ticks_run{0};
};

TEST_F(LaunchUriLoopTest, TheLinkIsReadAtTheNextFullSecondAndCarriedOutByTheTickAfterIt) {
    sign_in();
    start();
    create_launch_uri_mailbox();
    std::atomic<int> result{-100};
    std::thread loop([&] { result.store(shell.run()); });

    ASSERT_TRUE(ticked_and_sleeping(1));
    instances.write_from_elsewhere("WendFile", "wendlow://assistant/focus");
    // A quarter, a half and three quarters of a second: ticks only.
    for (std::size_t tick = 2; tick <= 4; ++tick) {
        clock.advance(std::chrono::milliseconds(250));
        ASSERT_TRUE(ticked_and_sleeping(tick));
        EXPECT_TRUE(mailbox_holds_text()) << "read too early, at tick " << tick;
    }
    clock.advance(std::chrono::milliseconds(250));
    ASSERT_TRUE(ticked_and_sleeping(5));
    EXPECT_FALSE(mailbox_holds_text()) << "the read a second after the first";
    EXPECT_TRUE(logged("Wendlow received URI message: wendlow://assistant/focus"));
    EXPECT_FALSE(assistant_visible()) << "the event waits for the next tick";

    // The event's tick shows the Assistant and queues the page's script,
    // which a later tick runs (one event per tick, after what the showing
    // itself told the page).
    clock.advance(std::chrono::milliseconds(250));
    ASSERT_TRUE(ticked_and_sleeping(6));
    EXPECT_TRUE(assistant_visible());
    const std::string script = "send_javascript_to_assistant_webview: WLX.client.openFocusSessionWindow();";
    for (std::size_t tick = 7; tick <= 12 && !logged(script); ++tick) {
        clock.advance(std::chrono::milliseconds(250));
        ASSERT_TRUE(ticked_and_sleeping(tick));
    }
    EXPECT_TRUE(logged(script));

    desktop.post(assistant(), platform::message_number::null);
    platform::current_message_loop().post_quit(0);
    loop.join();
    EXPECT_EQ(result.load(), 0);
}

}  // namespace
}  // namespace tests
}  // namespace wl
