#include "network/file_uuid.h"

#include <algorithm>

#include "WLCore/filesystem.h"

namespace wl {

std::string file_uuid_from_path(const std::string& path) {
    std::string uniform = path;
    std::replace(uniform.begin(), uniform.end(), '\\', '/');
    std::string name = filesystem::file_name_part(uniform);
    const std::string extension = filesystem::file_extension(name);
    if (extension == ".wlc" || extension == ".wlg") name.resize(name.size() - extension.size());
    return name;
}

}  // namespace wl
