#pragma once
// The scanner: once per scan interval it looks at the window in front and
// turns what it sees into activity records (scan_step.h holds the rules).
// Completed rows go to the activities logger; a new record reads the
// process, title, version, identity and browser address, and opens the
// block page of an application the focus session blocks (through the UI's
// ux_open_url, called from this thread).
//
// Runs on the scanning thread only; created on the main thread.

#include <memory>
#include <string>

#include "WLCore/noncopyable.h"
#include "platform/wait.h"
#include "tracking/activities_manager.h"
#include "tracking/grabber.h"
#include "tracking/scan_step.h"

namespace wl {

class config;

class scanner : public noncopyable {
public:
    // With the platform's grabber.
    explicit scanner(std::shared_ptr<activities_manager> manager);
    // With a grabber of the caller's (tests give one over the scripted window).
    scanner(std::shared_ptr<activities_manager> manager, std::unique_ptr<grabber> source);
    // Completes the open record first (see complete_open_record).
    ~scanner();

    // One scan step. May throw; the scanning thread catches.
    void scan();

    // Completes the open record and hands its row to the logger, so that the
    // final write at exit, or after the scanning thread gave up, holds it.
    // Nothing happens when no record is open. Does not throw.
    void complete_open_record();

    const scan_step& state() const { return step_; }

private:
    // One record start with a new look at the window in front (under the
    // scan's snapshot); true when its address was "ERROR" and the start is
    // to run again a second later.
    bool start_record();
    void hand_over(const std::vector<completed_row>& rows);

    config& settings_;
    std::shared_ptr<activities_manager> manager_;
    std::unique_ptr<grabber> grabber_;
    scan_step step_;
    // The wait before an "ERROR" address is read again.
    platform::wait_signal retry_wait_;
};

}  // namespace wl
