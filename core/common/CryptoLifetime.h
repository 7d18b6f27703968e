#pragma once

namespace zentrol {

// OpenSSL frees its global state from an exit handler. A worker thread that
// used OpenSSL can still be ending then (Qt's pool threads are detached, so
// waiting for the pool does not wait for their last steps), and its per-thread
// clean-up reads that state: a crash at exit, now and then, on a busy machine.
// Called before anything else uses OpenSSL, this leaves the state in place
// until the process is gone.
void keepCryptoUntilExit();

}  // namespace zentrol
