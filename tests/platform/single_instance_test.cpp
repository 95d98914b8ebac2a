// One client per session, in two real processes of the system's own back
// end (under wine for the Windows build): a second start sees the first and
// hands its URI over through the mailbox, which the first takes once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/single_instance.h"
#include "support/fakes/fake_single_instance.h"
#include "support/installed.h"
#include "support/temp_folder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace wl {
namespace platform {
namespace {

single_instance_service& system_instances() { return service_slot<single_instance_service>::system(); }

// Names of this test run's own, so parallel runs and a real client never meet.
std::string unique(const std::string& base) {
#ifdef _WIN32
    return base + "-test-" + std::to_string(GetCurrentProcessId());
#else
    return base + "-test-" + std::to_string(getpid());
#endif
}

// Runs the helper program (a second start) and gives its exit code.
int second_start(const std::vector<std::string>& arguments) {
#ifdef _WIN32
    wchar_t own[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    std::wstring program(own);
    program = program.substr(0, program.find_last_of(L"\\/") + 1) + L"single_instance_helper.exe";
    std::wstring command_line = L"\"" + program + L"\"";
    for (const auto& each : arguments) command_line += L" \"" + std::wstring(each.begin(), each.end()) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), &command_line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return -1;
    CloseHandle(process.hThread);
    DWORD code = static_cast<DWORD>(-2);
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
#else
    std::vector<std::string> all = {WENDLOW_SINGLE_INSTANCE_HELPER};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& each : all) argv.push_back(&each[0]);
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -2;
    return WEXITSTATUS(status);
#endif
}

class SingleInstanceTest : public testing::Test {
protected:
    void SetUp() override {
#ifndef _WIN32
        // A runtime folder of the test's own, closed to others.
        previous_runtime_ = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
        chmod(runtime_.path().c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
#endif
    }
    void TearDown() override {
#ifndef _WIN32
        if (previous_runtime_.empty()) {
            unsetenv("XDG_RUNTIME_DIR");
        } else {
            setenv("XDG_RUNTIME_DIR", previous_runtime_.c_str(), 1);
        }
#endif
    }

    tests::temp_folder runtime_;
    std::string previous_runtime_;
};

TEST_F(SingleInstanceTest, SecondStartSeesTheFirstAndHandsItsUriOverOnce) {
    const std::string mutex = unique("WendlowMutex");
    const std::string mailbox_name = unique("WendFile");
    EXPECT_EQ(second_start({unique("OtherMutex"), mailbox_name}), 10) << "alone, a start is the first";

    ASSERT_FALSE(system_instances().take_named_mutex(mutex).another_instance);
    EXPECT_TRUE(system_instances().take_named_mutex(mutex).another_instance) << "a second take finds the first";
    EXPECT_EQ(second_start({mutex, mailbox_name, "wendlow://assistant/open"}), 12) << "no mailbox yet";

    mailbox_result created = system_instances().create_mailbox(mailbox_name);
    ASSERT_TRUE(created.mailbox) << created.error << " " << created.error_text;
    EXPECT_EQ(created.mailbox->take(), "") << "a new mailbox is empty";

    EXPECT_EQ(second_start({mutex, mailbox_name, "wendlow://activate?token=abc&x=1"}), 11);
    EXPECT_EQ(created.mailbox->take(), "wendlow://activate?token=abc&x=1");
    EXPECT_EQ(created.mailbox->take(), "") << "taken once: all 2048 bytes are zero";

    // A shorter URI after a longer one is read alone (the NUL after it).
    EXPECT_EQ(second_start({mutex, mailbox_name, "wendlow://assistant/focus-long-path"}), 11);
    EXPECT_EQ(second_start({mutex, mailbox_name, "wendlow://x"}), 11);
    EXPECT_EQ(created.mailbox->take(), "wendlow://x");

    EXPECT_EQ(second_start({mutex, mailbox_name, "wendlow://" + std::string(2037, 'a')}), 11) << "2047 bytes fit";
    EXPECT_EQ(created.mailbox->take().size(), 2047u);
    EXPECT_EQ(second_start({mutex, mailbox_name, "wendlow://" + std::string(2038, 'a')}), 13) << "2048 do not";
    EXPECT_EQ(created.mailbox->take(), "") << "nothing of a refused URI is written";
    EXPECT_EQ(second_start({mutex, mailbox_name}), 11) << "a second start without a URI writes nothing";
    EXPECT_EQ(created.mailbox->take(), "");
}

TEST_F(SingleInstanceTest, OpeningAMailboxThatIsNotThereFailsAtTheOpenStep) {
    const mailbox_result opened = system_instances().open_mailbox(unique("NoSuchMailbox"));
    EXPECT_FALSE(opened.mailbox);
    EXPECT_EQ(opened.failed_step, mailbox_step::open);
    EXPECT_NE(opened.error, 0u);
    EXPECT_FALSE(opened.error_text.empty());
}

#ifndef _WIN32
std::string shared_memory_file(const std::string& name) {
    return "/dev/shm/wendlow-" + std::to_string(getuid()) + "-" + name;
}

TEST_F(SingleInstanceTest, LinuxObjectsAreTheUsersOwnAndAnotherUsersAreRefused) {
    const std::string mutex = unique("WendlowMutex");
    const std::string mailbox_name = unique("WendFile");
    ASSERT_FALSE(system_instances().take_named_mutex(mutex).another_instance);
    struct stat status {};
    ASSERT_EQ(stat((runtime_.path() + "/wendlow-" + mutex + ".lock").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    {
        mailbox_result created = system_instances().create_mailbox(mailbox_name);
        ASSERT_TRUE(created.mailbox);
        ASSERT_EQ(stat(shared_memory_file(mailbox_name).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        EXPECT_EQ(status.st_uid, getuid());
        EXPECT_EQ(status.st_size, 2048);
        // A left-over mailbox of this user is taken over emptied.
        ASSERT_TRUE(created.mailbox->write("wendlow://stale"));
        mailbox_result again = system_instances().create_mailbox(mailbox_name);
        ASSERT_TRUE(again.mailbox);
        EXPECT_EQ(again.mailbox->take(), "");
    }
    EXPECT_NE(stat(shared_memory_file(mailbox_name).c_str(), &status), 0) << "the first instance's goes with it";

    // Someone else's: only root can make one here to try.
    const std::string squatted = unique("Squatted");
    const int descriptor = open(shared_memory_file(squatted).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(ftruncate(descriptor, 2048), 0);
    const bool changed_owner = fchown(descriptor, getuid() + 4242, static_cast<gid_t>(-1)) == 0;
    close(descriptor);
    if (changed_owner) {
        EXPECT_FALSE(system_instances().open_mailbox(squatted).mailbox);
        const mailbox_result taken = system_instances().create_mailbox(squatted);
        EXPECT_FALSE(taken.mailbox);
        EXPECT_EQ(taken.failed_step, mailbox_step::create);
    }
    unlink(shared_memory_file(squatted).c_str());
    // And one open to others is refused as well.
    const int open_to_all = open(shared_memory_file(squatted).c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(open_to_all, 0);
    fchmod(open_to_all, 0666);
    ASSERT_EQ(ftruncate(open_to_all, 2048), 0);
    close(open_to_all);
    EXPECT_FALSE(system_instances().open_mailbox(squatted).mailbox);
    unlink(shared_memory_file(squatted).c_str());
    if (!changed_owner) GTEST_SKIP() << "not root: another user's mailbox could not be made to try";
}
#endif

TEST(SingleInstanceFakeTest, FakeStandsInForAnotherProcessAndForFailures) {
    tests::installed<tests::fake_single_instance> instances;
    single_instance_service& service = current_single_instance();
    instances.hold_elsewhere("WendlowMutex");
    EXPECT_TRUE(service.take_named_mutex("WendlowMutex").another_instance);
    EXPECT_FALSE(service.take_named_mutex("Other").another_instance);

    instances.fail_next(mailbox_step::map, 5, "Access is denied.");
    const mailbox_result failed = service.create_mailbox("WendFile");
    EXPECT_EQ(failed.failed_step, mailbox_step::map);
    EXPECT_EQ(failed.error_text, "Access is denied.");
    mailbox_result created = service.create_mailbox("WendFile");
    ASSERT_TRUE(created.mailbox);
    instances.write_from_elsewhere("WendFile", std::string(2048, 'u'));
    EXPECT_EQ(created.mailbox->take().size(), 2048u) << "a mailbox without a NUL is read to its end";
    const auto bytes = instances.mailbox_bytes("WendFile");
    ASSERT_TRUE(bytes);
    for (const char each : *bytes) ASSERT_EQ(each, '\0');
}

}  // namespace
}  // namespace platform
}  // namespace wl
