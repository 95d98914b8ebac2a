#include "network/web_addresses.h"

#include "WLCore/config.h"
#include "WLCore/text.h"

namespace wl {

namespace {

std::string site() { return "https://" + config::instance().get_url(); }

}  // namespace

std::string dashboard_url() { return site() + "/dashboard" + "?src=client"; }

std::string quickhelp_url(const std::string& support_info) {
    return site() + "/quickhelp?support_info=" + url_escape(support_info) + "&src=client";
}

std::string blocked_site_page_url(const std::string& address) { return site() + "/focus/url/" + url_escape(address); }

std::string blocked_app_page_url(const std::string& application_name) {
    return site() + "/focus/app/" + url_escape(application_name);
}

std::string activation_page_url() { return site() + "/wlx/activation"; }

}  // namespace wl
