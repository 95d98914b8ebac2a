#include "network/api.h"

#include "WLCore/config.h"
#include "WLCore/debug_log.h"
#include "WLCore/strings.h"
#include "platform/version.h"

namespace WLCore {
namespace Network {
namespace API {

namespace {

const char* const sign_in_catch_tag = "[API::perform_activate]";
const std::uint32_t sign_in_catch_mask = wl::log_mask::service | wl::log_mask::network | wl::log_mask::error;

struct identity {
    std::string computer_name, os_username, brand, make, model, platform_version;
};

identity held_identity() {
    const wl::config& settings = wl::config::instance();
    identity id;
    id.computer_name = settings.get_computer_name();
    id.os_username = settings.get_os_username();
    id.brand = settings.get_brand();
    id.make = settings.get_make();
    id.model = settings.get_model();
    id.platform_version = settings.get_platform_version();
    return id;
}

// The reply members both sign-in calls read.
ActivationResult read_activation(const nlohmann::json& reply) {
    ActivationResult result;
    result.account_key = reply.at("account_key").get<std::string>();
    // An empty key would read as a sign-in that signs the computer out.
    if (result.account_key.empty()) {
        wl::debug_log::write("[API::perform_activate] reply holds an empty account_key", wl::log_mask::service | wl::log_mask::network | wl::log_mask::error);
        throw ParseError();
    }
    if (reply.contains("data_key")) result.data_key = reply.at("data_key").get<std::string>();
    // A key goes into form fields and the bearer header later: one holding
    // a control character (a CR LF would add a header of the service's
    // choosing) or of absurd length is no key.
    if (!wl::network::is_plain_credential(result.account_key) || !wl::network::is_plain_credential(result.data_key)) {
        wl::debug_log::write("[API::perform_activate] reply holds a key with a control character or of absurd length",
                             wl::log_mask::service | wl::log_mask::network | wl::log_mask::error);
        throw ParseError();
    }
    const auto path = reply.find("after_activation_path");
    if (path != reply.end() && path->is_string()) {
        result.after_activation_path = path->get<std::string>();
        if (!wl::network::is_safe_request_path(result.after_activation_path)) {
            wl::debug_log::write("[API::perform_activate] after_activation_path is not a path on the web host, ignored",
                                 wl::log_mask::service | wl::log_mask::network | wl::log_mask::error);
            result.after_activation_path.clear();
        }
    }
    return result;
}

}  // namespace

ActivationResult perform_activate(const std::string& team_key) {
    wl::debug_log::write("[API::perform_activate]", wl::log_mask::service | wl::log_mask::network);
    return guard_json(sign_in_catch_tag, sign_in_catch_mask, [&] {
        wl::network::request request("/activate", web_host(), held_account_key());
        request.credentials = true;
        add_accept_header(request);
        const identity id = held_identity();
        request.add_param("computer[brand]", id.brand);
        request.add_param("computer[make]", id.make);
        request.add_param("computer[model]", id.model);
        request.add_param("computer[platform_version]", id.platform_version);
        if (!team_key.empty()) request.add_param("enterprise_team_key", team_key);
        const wl::network::response response = request.perform(wl::network::method_post);
        validate_response_status_code(response, 200, true);
        const nlohmann::json reply = nlohmann::json::parse(response.body);
        throw_exception_if_wl_error_present(reply);
        return read_activation(reply);
    }, true);
}

std::string activate_enterprise(const std::string& team_key) {
    wl::debug_log::write("[API::activate_enterprise]", wl::log_mask::service | wl::log_mask::network);
    return perform_activate(team_key).account_key;
}

std::string activate_silent() {
    wl::debug_log::write("[API::activate_silent]", wl::log_mask::service | wl::log_mask::network);
    return perform_activate(std::string()).account_key;
}

ActivationResult activate_with_token(const std::string& token) {
    wl::debug_log::write("[API::activate_with_token]", wl::log_mask::service | wl::log_mask::network);
    if (!wl::network::is_plain_credential(token)) {
        wl::debug_log::write("[API::activate_with_token] token with a control character or of absurd length refused",
                             wl::log_mask::service | wl::log_mask::network | wl::log_mask::error);
        throw Exception(wl::get_string("status_error_unhandled_error"));
    }
    return guard_json(sign_in_catch_tag, sign_in_catch_mask, [&] {
        wl::network::request request("/wlx/activation", web_host(), held_account_key());
        request.credentials = true;
        add_accept_header(request);
        const identity id = held_identity();
        const nlohmann::json body = {
            {"token", token},
            {"computer_name", id.computer_name},
            {"os_username", id.os_username},
            {"client_version", wl::client_version},
            {"os_id", "1"},
            {"computer",
             {{"brand", id.brand}, {"make", id.make}, {"model", id.model}, {"platform_version", id.platform_version}}},
        };
        set_json_body(request, body, "application/json");
        const wl::network::response response = request.perform(wl::network::method_post);
        validate_response_status_code(response, 200, true);
        return read_activation(nlohmann::json::parse(response.body));
    }, true);
}

namespace {

// The settings object's sign-in test reaches the service through this.
class sign_in_calls : public wl::config::sign_in_service {
public:
    result activate_enterprise(const std::string& team_key) override {
        // The same call as API::activate_enterprise, keeping the data key
        // the reply may hold.
        wl::debug_log::write("[API::activate_enterprise]", wl::log_mask::service | wl::log_mask::network);
        return outcome_of([&] { return perform_activate(team_key); });
    }

    result activate_silent() override {
        return outcome_of([] {
            ActivationResult confirmed;
            confirmed.account_key = API::activate_silent();
            return confirmed;
        });
    }

private:
    template <typename Call>
    static result outcome_of(Call&& call) {
        result outcome;
        try {
            const ActivationResult signed_in = call();
            outcome.kind = wl::config::sign_in_service::outcome::signed_in;
            outcome.account_key = signed_in.account_key;
            outcome.data_key = signed_in.data_key;
        } catch (const InvalidKey& error) {
            outcome.kind = wl::config::sign_in_service::outcome::key_refused;
            outcome.message = error.message;
        } catch (const Exception& error) {
            outcome.kind = wl::config::sign_in_service::outcome::failed;
            outcome.message = error.message;
        }
        return outcome;
    }
};

}  // namespace

void install_sign_in_service() { wl::config::instance().set_sign_in_service(std::make_shared<sign_in_calls>()); }

}  // namespace API
}  // namespace Network
}  // namespace WLCore
