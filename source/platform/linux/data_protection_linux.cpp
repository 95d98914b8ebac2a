// Linux form: AES-256-GCM (libcrypto) under a per-user key file.

#include "platform/data_protection.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

namespace wl {
namespace platform {

namespace {

constexpr std::size_t key_size = 32;
constexpr std::size_t nonce_size = 12;
constexpr std::size_t tag_size = 16;
// Two processes may race to make the first key; the loser reads the
// winner's, so a few rounds always settle it.
constexpr int key_attempts = 4;

struct key_bytes {
    unsigned char data[key_size];
    key_bytes() = default;
    key_bytes(const key_bytes&) = delete;
    key_bytes& operator=(const key_bytes&) = delete;
    ~key_bytes() { OPENSSL_cleanse(data, sizeof data); }
};

class file_handle {
public:
    explicit file_handle(int fd) : fd_(fd) {}
    ~file_handle() {
        if (fd_ >= 0) ::close(fd_);
    }
    file_handle(const file_handle&) = delete;
    file_handle& operator=(const file_handle&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

struct cipher_context_free {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using cipher_context = std::unique_ptr<EVP_CIPHER_CTX, cipher_context_free>;

[[noreturn]] void fail(const std::string& what) {
    throw data_protection_error("data protection: " + what);
}

[[noreturn]] void fail_system(const std::string& what, int error) {
    fail(what + ": " + std::generic_category().message(error));
}

std::string key_file_path(const std::string& folder) {
    if (!folder.empty() && folder.back() == '/') return folder + data_protection_key_file_name;
    return folder + "/" + data_protection_key_file_name;
}

bool is_folder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates the missing levels of the key folder, each private to the user.
void make_folder(const std::string& folder) {
    if (is_folder(folder)) return;
    for (std::size_t end = 1; end <= folder.size(); ++end) {
        if (end != folder.size() && folder[end] != '/') continue;
        const std::string level = folder.substr(0, end);
        if (level.back() == '/') continue;
        if (::mkdir(level.c_str(), 0700) == 0) continue;
        const int error = errno;
        if (is_folder(level)) continue;
        fail_system("cannot create key folder " + folder, error == EEXIST ? ENOTDIR : error);
    }
}

enum class key_state { found, missing, unusable };

struct key_read {
    key_state state = key_state::missing;
    std::string problem;  // why it is unusable
};

key_read read_key(const std::string& path, key_bytes& key) {
    key_read result;
    file_handle file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) {
        const int error = errno;
        if (error == ENOENT) return result;
        result.state = key_state::unusable;
        result.problem = "cannot open key file " + path + ": " + std::generic_category().message(error);
        return result;
    }
    result.state = key_state::unusable;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        result.problem = "cannot read key file " + path + ": " + std::generic_category().message(errno);
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.problem = "key file " + path + " is not a regular file";
        return result;
    }
    if (info.st_uid != ::geteuid()) {
        result.problem = "key file " + path + " belongs to another user";
        return result;
    }
    if (info.st_size != static_cast<off_t>(key_size)) {
        result.problem = "key file " + path + " is damaged (wrong size)";
        return result;
    }
    // A key somebody else could read stays in use (the values need it) but
    // is made private again.
    if ((info.st_mode & 077) != 0 && ::fchmod(file.get(), 0600) != 0) {
        result.problem = "cannot restrict key file " + path + ": " + std::generic_category().message(errno);
        return result;
    }
    std::size_t done = 0;
    while (done < key_size) {
        const ssize_t got = ::read(file.get(), key.data + done, key_size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            result.problem = "cannot read key file " + path;
            return result;
        }
        done += static_cast<std::size_t>(got);
    }
    result.state = key_state::found;
    return result;
}

bool write_all(int fd, const unsigned char* data, std::size_t size) {
    errno = 0;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t wrote = ::write(fd, data + done, size - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// Makes a new key and publishes it complete under `path`: written to a
// private temporary file first, then hard-linked, which fails when another
// process published one first. False when that happened.
bool create_key(const std::string& folder, const std::string& path, key_bytes& key) {
    if (RAND_bytes(key.data, static_cast<int>(key_size)) != 1) fail("no random key available");

    std::string name = key_file_path(folder) + ".XXXXXX";
    std::vector<char> temporary(name.begin(), name.end());
    temporary.push_back('\0');
    file_handle file(::mkostemp(temporary.data(), O_CLOEXEC));  // mode 0600
    if (file.get() < 0) fail_system("cannot create key file in " + folder, errno);
    const std::string temporary_path(temporary.data());

    int error = 0;
    if (::fchmod(file.get(), 0600) != 0) error = errno;
    if (error == 0 && !write_all(file.get(), key.data, key_size)) error = errno != 0 ? errno : EIO;
    if (error == 0 && ::fsync(file.get()) != 0) error = errno;
    if (::close(file.release()) != 0 && error == 0) error = errno;
    if (error == 0 && ::link(temporary_path.c_str(), path.c_str()) != 0) error = errno;
    ::unlink(temporary_path.c_str());
    if (error == EEXIST) return false;
    if (error != 0) fail_system("cannot create key file " + path, error);

    // The folder entry must outlast a crash, or values saved with the key
    // could not be read after it.
    file_handle directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) ::fsync(directory.get());
    return true;
}

void load_or_create_key(const std::string& folder, key_bytes& key) {
    if (folder.empty()) fail("no key folder");
    const std::string path = key_file_path(folder);
    for (int attempt = 0; attempt < key_attempts; ++attempt) {
        const key_read read = read_key(path, key);
        if (read.state == key_state::found) return;
        if (read.state == key_state::unusable) fail(read.problem);
        make_folder(folder);
        if (create_key(folder, path, key)) return;
    }
    fail("key file " + path + " keeps changing");
}

}  // namespace

std::string system_protect(const std::string& key_folder, const std::string& plain) {
    if (plain.size() > static_cast<std::size_t>(INT_MAX) - nonce_size - tag_size) fail("value too large");
    key_bytes key;
    load_or_create_key(key_folder, key);

    std::string out(nonce_size + plain.size() + tag_size, '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(&out[0]);
    unsigned char* cipher_text = nonce + nonce_size;
    unsigned char* tag = cipher_text + plain.size();
    if (RAND_bytes(nonce, static_cast<int>(nonce_size)) != 1) fail("no random nonce available");

    cipher_context context(EVP_CIPHER_CTX_new());
    int length = 0;
    int final_length = 0;
    const bool sealed =
        context &&
        EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce_size), nullptr) == 1 &&
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key.data, nonce) == 1 &&
        (plain.empty() ||
         EVP_EncryptUpdate(context.get(), cipher_text, &length,
                           reinterpret_cast<const unsigned char*>(plain.data()),
                           static_cast<int>(plain.size())) == 1) &&
        EVP_EncryptFinal_ex(context.get(), cipher_text + length, &final_length) == 1 &&
        static_cast<std::size_t>(length + final_length) == plain.size() &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(tag_size), tag) == 1;
    if (!sealed) {
        OPENSSL_cleanse(&out[0], out.size());
        fail("encryption failed");
    }
    return out;
}

std::optional<std::string> system_unprotect(const std::string& key_folder,
                                            const std::string& protected_value) noexcept {
    try {
        if (protected_value.size() < nonce_size + tag_size) return std::nullopt;
        const std::size_t text_size = protected_value.size() - nonce_size - tag_size;
        if (text_size > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
        if (key_folder.empty()) return std::nullopt;

        key_bytes key;
        if (read_key(key_file_path(key_folder), key).state != key_state::found) return std::nullopt;

        const auto* nonce = reinterpret_cast<const unsigned char*>(protected_value.data());
        const unsigned char* cipher_text = nonce + nonce_size;
        unsigned char tag[tag_size];
        std::copy(cipher_text + text_size, cipher_text + text_size + tag_size, tag);

        std::string plain(text_size, '\0');
        auto* plain_bytes = reinterpret_cast<unsigned char*>(&plain[0]);
        cipher_context context(EVP_CIPHER_CTX_new());
        int length = 0;
        int final_length = 0;
        const bool opened =
            context &&
            EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce_size), nullptr) == 1 &&
            EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key.data, nonce) == 1 &&
            (text_size == 0 ||
             EVP_DecryptUpdate(context.get(), plain_bytes, &length, cipher_text, static_cast<int>(text_size)) == 1) &&
            EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(tag_size), tag) == 1 &&
            EVP_DecryptFinal_ex(context.get(), plain_bytes + length, &final_length) == 1 &&
            static_cast<std::size_t>(length + final_length) == text_size;
        if (!opened) {
            // Never hand out, or leave behind, text that failed the check.
            if (!plain.empty()) OPENSSL_cleanse(&plain[0], plain.size());
            return std::nullopt;
        }
        return plain;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace platform
}  // namespace wl
