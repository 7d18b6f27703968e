#include "zentrol/platform/Keychain.h"

namespace zentrol {

std::optional<std::string> KeychainStatus::message(int32_t status)
{
    switch (status) {
    case success: return "No error.";
    case ioError: return "I/O error.";
    case param: return "One or more parameters passed to a function were not valid.";
    case allocate: return "Failed to allocate memory.";
    case authFailed: return "The user name or passphrase you entered is not correct.";
    case duplicateItem: return "The specified item already exists in the keychain.";
    case itemNotFound: return "The specified item could not be found in the keychain.";
    case decode: return "Unable to decode the provided data.";
    default: return std::nullopt;
    }
}

}  // namespace zentrol
