#include "platform/file_reads.h"

#include <fstream>
#include <ios>
#include <limits>

#include "platform/files.h"

namespace wl {
namespace platform {

whole_file system_read_whole_file(const wide_string& path) {
    whole_file file;
    std::ifstream stream(system_path(path), std::ios_base::in | std::ios_base::binary);
    if (!stream.is_open()) return file;
    stream.seekg(0, std::ios_base::end);
    const std::streamoff size = stream.tellg();
    if (size < 0 || static_cast<std::uint64_t>(size) > file.bytes.max_size()) {
        file.result = whole_file::outcome::no_size;
        return file;
    }
    file.result = whole_file::outcome::read;
    file.size = static_cast<std::uint64_t>(size);
    stream.seekg(0, std::ios_base::beg);
    file.bytes.resize(static_cast<std::size_t>(size));
    if (size > 0) stream.read(&file.bytes[0], static_cast<std::streamsize>(size));
    file.bytes.resize(static_cast<std::size_t>(stream.gcount() > 0 ? stream.gcount() : 0));
    return file;
}

namespace {

class system_file_reads : public file_read_service {
public:
    whole_file read_whole_file(const wide_string& path) override { return system_read_whole_file(path); }
};

}  // namespace

template <>
file_read_service& service_slot<file_read_service>::system() {
    static system_file_reads instance;
    return instance;
}

}  // namespace platform
}  // namespace wl
