#pragma once
// What a "wendlow://" link asks of the client. The product's web pages and
// installer start the program with such a launch URI; the first instance
// handles it itself, from its own command line at start or later from the
// launch-URI mailbox that a second start filled (launch_uri_mailbox.h):
//
//   wendlow://activate[/]?...&token=T&...   sign in with the token T
//   wendlow://assistant/open                 show the Assistant
//   wendlow://assistant/focus                show it with its focus-session window
//
// Only that scheme, written in lower case, and only those three paths (one
// trailing "/" and a query or fragment after them allowed) are taken; any
// other link is logged and changes nothing. A link comes from outside the
// program (any web page can offer one), so a sign-in while the computer is
// already signed in to an account asks the user first: refused, nothing
// changes.
//
// UI thread only. At start it runs before the message loop and the daemon
// exist; the first desktop_ui::instance() may then be made here.

#include <string>

namespace wl {

// "wendlow://"
extern const char* const launch_uri_scheme;

// True when the text begins with "wendlow://", byte for byte.
bool is_launch_uri(const std::string& text);

// A text that may hold a launch URI as the debug log may show it: the value
// of every "token" pair written as "[redacted]", for any letter case of
// "token=", wherever such a pair begins, up to the next "&" or the end (so a
// malformed pair such as "token=a=b" loses all of "a=b"). Every log line
// that can hold a launch URI goes through it.
std::string launch_uri_for_log(const std::string& text);

// The token of a sign-in URI: the value of the first query pair whose key
// is exactly "token" and that has exactly one "=", taken as it stands (no
// percent-decoding); empty when there is none or the URI is no sign-in URI.
// Logs every step it refuses.
std::string parse_activation_url(const std::string& url);

// Carries out the link: signs in with its token (through the service, on
// this thread), or queues UI_EVENT_SHOW_ASSISTANT / UI_EVENT_OPEN_FOCUS_SESSION
// for the UI tick. True when the link was recognised, also when a sign-in
// link carried no usable token or the user declined the switch of account.
bool handle_wendlow_uri(const std::string& uri);

}  // namespace wl
