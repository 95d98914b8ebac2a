#include "platform/process.h"

#include <mutex>

#include "platform/installer_pin.h"

namespace wl {
namespace platform {
namespace {

#if defined(WENDLOW_TEST_SEAMS)
std::mutex seam_lock;
installer_signer_pin seam_pin;
#endif

}  // namespace

installer_signer_pin installer_signer_pin_of_build() {
#if defined(WENDLOW_TEST_SEAMS)
    {
        std::lock_guard<std::mutex> guard(seam_lock);
        if (seam_pin.usable()) return seam_pin;
    }
#endif
    installer_signer_pin pin;
    pin.key_sha256 = build_pin::key_sha256;
    pin.subject = build_pin::subject;
    pin.issuer = build_pin::issuer;
    return pin;
}

installer_signer_pin runtime_installer_signer_pin_of_build() {
    installer_signer_pin pin;
    pin.subject = build_pin::runtime_subject;
    pin.issuer = build_pin::runtime_issuer;
    return pin;
}

#if defined(WENDLOW_TEST_SEAMS)
namespace tests {
void set_installer_signer_pin(const installer_signer_pin& pin) {
    std::lock_guard<std::mutex> guard(seam_lock);
    seam_pin = pin;
}
}  // namespace tests
#endif

}  // namespace platform
}  // namespace wl
