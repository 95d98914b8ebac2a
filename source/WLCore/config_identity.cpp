// The settings object's sign-in state, identity copies and status line.

#include "WLCore/config.h"

#include <utility>

#include "WLCore/debug_log.h"
#include "WLCore/strings.h"

namespace wl {

void config::set_sign_in_service(std::shared_ptr<sign_in_service> service) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    sign_in_service_ = std::move(service);
}

bool config::is_authenticated() const {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    if (account_key_.empty()) {
        debug_log::write("[config::is_authenticated] No account key", log_mask::service);
        return false;
    }
    if (data_key_.empty()) {
        debug_log::write("[config::is_authenticated] No data key", log_mask::service);
        return false;
    }
    return true;
}

bool config::is_activated() {
    if (sign_in_confirmed_.load()) return true;

    std::shared_ptr<sign_in_service> service;
    std::string account_key;
    std::string team_key;
    {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        service = sign_in_service_;
        account_key = account_key_;
        team_key = enterprise_team_key_;
    }

    if (!team_key.empty() && account_key.empty()) {
        if (!service) {
            debug_log::write("[config::is_activated] no sign-in service installed", log_mask::service | log_mask::network | log_mask::error);
        } else {
            const sign_in_service::result signed_in = service->activate_enterprise(team_key);
            if (signed_in.kind == sign_in_service::outcome::signed_in) {
                set_account_key(signed_in.account_key);
                std::lock_guard<std::recursive_mutex> guard(mutex_);
                if (!signed_in.data_key.empty()) {
                    data_key_ = signed_in.data_key;
                    save();
                }
                // Without a data key nothing can be uploaded: not confirmed.
                if (!account_key_.empty() && !data_key_.empty()) sign_in_confirmed_.store(true);
            } else {
                debug_log::write("[config::is_activated] Caught WLCore::Network::Exception", log_mask::service | log_mask::network | log_mask::error);
                set_status(signed_in.message, true);
            }
        }
    }

    if (get_account_key().empty()) {
        debug_log::write("[config::is_activated] get_account_key() == \"\": return false", log_mask::service);
        return false;
    }
    if (get_data_key().empty()) {
        debug_log::write("[config::is_activated] get_data_key() == \"\": return false", log_mask::service);
        set_status("Wendlow needs to re-authenticate for data access.", true);
        return false;
    }

    debug_log::write("[config::is_activated] sending activate message request.", log_mask::service);
    if (!service) {
        debug_log::write("[config::is_activated] no sign-in service installed", log_mask::service | log_mask::network | log_mask::error);
    } else {
        std::pair<std::string, std::string> checked_keys;
        {
            std::lock_guard<std::recursive_mutex> guard(mutex_);
            checked_keys = {account_key_, data_key_};
        }
        const sign_in_service::result check = service->activate_silent();
        std::unique_lock<std::recursive_mutex> guard(mutex_);
        // The lock is not held during the call: a sign-in or sign-out on
        // another thread meanwhile must not be undone by an answer about
        // keys no longer held. The next call checks the new ones.
        if (checked_keys != std::make_pair(account_key_, data_key_)) {
            debug_log::write("[config::is_activated] keys changed during the check; its answer is not used", log_mask::service);
        } else switch (check.kind) {
            case sign_in_service::outcome::signed_in:
                debug_log::write("[config::is_activated] activate message successful response.", log_mask::service);
                sign_in_confirmed_.store(true);
                set_status(get_string("status_message_activation_success"), false);
                break;
            case sign_in_service::outcome::key_refused: {
                debug_log::write("[config::is_activated] Caught WLCore::Network::InvalidKey", log_mask::service | log_mask::network | log_mask::error);
                set_status(check.message, true);
                set_account_key(std::string());
                data_key_.clear();
                save();
                break;
            }
            case sign_in_service::outcome::failed:
                debug_log::write("[config::is_activated] Caught WLCore::Network::Exception", log_mask::service | log_mask::network | log_mask::error);
                set_status(check.message, true);
                break;
        }
    }

    const bool confirmed = sign_in_confirmed_.load();
    debug_log::write(std::string("[config::is_activated] returning: ") + (confirmed ? "1" : "0"), log_mask::service);
    return confirmed;
}

void config::set_account_key(const std::string& key) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    if (key != account_key_) feature_channel_.store(0);
    unreadable_credentials_.erase("account_key");
    account_key_ = key;
    save();
}

bool config::has_identity_changed() {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    if (last_seen_account_key_.empty()) last_seen_account_key_ = account_key_;
    if (last_seen_os_username_.empty()) last_seen_os_username_ = os_username_;
    if (last_seen_computer_name_.empty()) last_seen_computer_name_ = computer_name_;
    if (account_key_ == last_seen_account_key_ && os_username_ == last_seen_os_username_ &&
        computer_name_ == last_seen_computer_name_) {
        debug_log::write("[config:has_identity_changed]identity has not changed", log_mask::debug);
        return false;
    }
    debug_log::write("[config:has_identity_changed]identity has changed!", log_mask::warning);
    last_seen_account_key_ = account_key_;
    last_seen_os_username_ = os_username_;
    last_seen_computer_name_ = computer_name_;
    return true;
}

}  // namespace wl
