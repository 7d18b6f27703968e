#include "core/common/CryptoLifetime.h"

#include <openssl/crypto.h>

namespace zentrol {

void keepCryptoUntilExit() { OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr); }

}  // namespace zentrol
