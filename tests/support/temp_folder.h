#pragma once
// A fresh, empty folder in the system's temporary folder for one test,
// removed with everything in it when the fixture goes.

#include <string>

namespace wl {
namespace tests {

class temp_folder {
public:
    temp_folder();
    ~temp_folder();
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;

    // UTF-8 with "/" separators, no trailing "/".
    const std::string& path() const { return path_; }
    // path() + "/" + relative
    std::string file(const std::string& relative) const;

    // Helpers that go straight to the standard library (not through the
    // code under test). write_file creates missing parent folders.
    void write_file(const std::string& relative, const std::string& contents) const;
    std::string read_file(const std::string& relative) const;  // empty when missing
    bool exists(const std::string& relative) const;
    void make_folder(const std::string& relative) const;

private:
    std::string path_;
};

}  // namespace tests
}  // namespace wl
