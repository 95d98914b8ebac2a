#pragma once
// The addresses of the product's web pages that the client opens in the
// user's browser or types into its address bar. Each builder reads the web
// host setting `url` at the call; none touches the network. Arguments are
// percent-encoded whole, so each forms one path segment or one query value.

#include <string>

namespace wl {

// "https://<url>/dashboard?src=client"
std::string dashboard_url();
// "https://<url>/quickhelp?support_info=<text>&src=client"
std::string quickhelp_url(const std::string& support_info);
// "https://<url>/focus/url/<address>": the block page of a blocked site.
std::string blocked_site_page_url(const std::string& address);
// "https://<url>/focus/app/<name>": the block page of a blocked application.
std::string blocked_app_page_url(const std::string& application_name);
// "https://<url>/wlx/activation": the sign-in page that hands a token back.
std::string activation_page_url();

}  // namespace wl
