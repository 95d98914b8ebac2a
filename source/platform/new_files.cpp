#include "platform/new_files.h"

namespace wl {
namespace platform {
namespace {

class system_new_files_service : public new_files_service {
public:
    bool create_synced_file(const wide_string& path, const std::string& bytes, std::error_code& error) override {
        return system_create_synced_file(path, bytes, error);
    }
    bool rename_without_replacing(const wide_string& from, const wide_string& to, std::error_code& error) override {
        return system_rename_without_replacing(from, to, error);
    }
    bool replace_synced(const wide_string& from, const wide_string& to, std::error_code& error) override {
        return system_replace_synced(from, to, error);
    }
};

}  // namespace

template <>
new_files_service& service_slot<new_files_service>::system() {
    static system_new_files_service instance;
    return instance;
}

}  // namespace platform
}  // namespace wl
