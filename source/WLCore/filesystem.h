#pragma once
// Files by UTF-8 path with "/" separators, whatever characters the names
// hold. The streams report a failed open through their state; the utilities
// throw std::filesystem::filesystem_error naming the operation, the system's
// error code and the path.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ios>
#include <string>
#include <vector>

namespace wl {
namespace filesystem {

// The file-system error the utilities throw: a std::filesystem_error whose
// text is UTF-8 throughout (the operation, the system's description in any
// language, and the paths as given), so it can go to the log as it is.
class file_error : public std::filesystem::filesystem_error {
public:
    file_error(const std::string& operation, const std::string& path, std::error_code error);
    file_error(const std::string& operation, const std::string& path, const std::string& other_path,
               std::error_code error);
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

// Opens with mode plus out.
class ofstream : public std::ofstream {
public:
    explicit ofstream(const std::string& path, std::ios_base::openmode mode = std::ios_base::out);
};

// Opens with mode plus in.
class ifstream : public std::ifstream {
public:
    explicit ifstream(const std::string& path, std::ios_base::openmode mode = std::ios_base::in);
};

// Always opens for reading in binary.
class fstream : public std::fstream {
public:
    explicit fstream(const std::string& path);
};

// Creates the folder and every missing parent unless something exists at the
// path (a file there is left alone). Throws ("create_directories").
void ensure_directory(const std::string& path);

// True when anything exists at the path. Throws ("exists") when the status
// query fails for another reason than the path not existing.
bool file_exists(const std::string& path);

// True for a regular file; false for a missing path, a folder or another
// kind. Throws ("status") when the query fails other than "not found".
bool is_regular_file(const std::string& path);

// Renames or moves a file, replacing an existing target, also across
// volumes. Throws ("rename").
void rename_file(const std::string& from, const std::string& to);

// Deletes a file or an empty folder; a missing path is no error. Throws ("remove").
void remove_file(const std::string& path);

// The text after the last "/" (the whole text without one).
std::string file_name_part(const std::string& path);

// The text from the last "." of the whole text, the dot included; empty
// without a dot and for "." and "..". A dot in a folder name counts.
std::string file_extension(const std::string& path);

// The full path of every entry of the folder, "/" throughout, in the order
// the system lists them. Throws ("directory_iterator::directory_iterator",
// "directory_iterator::operator++").
std::vector<std::string> list_directory(const std::string& path);

// The file's last write time (100-ns ticks since 1970-01-01 UTC). Throws ("last_write_time").
std::int64_t last_write_time(const std::string& path);

}  // namespace filesystem

// Replaces bytes with the whole file read in binary; empty when the file
// cannot be opened. Never throws for a missing or unreadable file.
void load_raw_contents(std::string path, std::vector<char>& bytes);

}  // namespace wl
