#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/common/Clock.h"
#include "zentrol/platform/SMCKeyDriver.h"

namespace zentrol {

// An SMC with fans and temperature keys for tests and for machines without
// fans. It keeps the real key types and encodings, gates mode writes behind
// "Ftst" where the Mac has it, honours the "FS! " mask, lets a mode change show
// on read-back only after a lag, moves each fan's actual speed toward its
// target as the clock runs, fails calls on request and counts every call.
class SimulatedSMC final : public SMCKeyDriver {
public:
    enum class ModeKeys { none, lower, upper, both };

    struct Fan {
        double minRPM = 1200;
        double maxRPM = 6000;
        double idleRPM = 1200;  // where the system holds it in automatic mode
    };

    struct Config {
        std::vector<Fan> fans;
        std::string speedType = "fpe2";  // Ac, Mn, Mx, Tg
        ModeKeys modeKeys = ModeKeys::none;
        bool hasUnlock = false;     // "Ftst"; mode writes are ignored while it is 0
        bool hasForceBits = false;  // "FS! "
        double modeLagSeconds = 0;  // a mode change reads back only after this long
        double rpmPerSecond = 1000;
        std::vector<std::pair<std::string, double>> temperatures;  // "sp78" keys
    };

    // An Intel Mac: fpe2 speeds, the "FS! " mask, no mode keys.
    static Config intelMac(size_t fans);
    // An Apple-silicon Mac: float speeds, lower-case mode keys behind "Ftst".
    static Config appleSiliconMac(size_t fans);

    SimulatedSMC(Config config, const Clock& clock);

    int32_t call(const SMCParamBlock& input, SMCParamBlock& output) override;

    // The next `times` calls of `command` on `key` get `result` from the SMC.
    void failNext(std::string_view key, SMCCommand command, int times = 1, SMCResult result = SMCResult::error);
    // The next `times` calls fail in the kernel, before they reach the SMC.
    void failKernelCalls(int times = 1) { kernelFailures_ = times; }

    uint64_t driverCalls() const { return calls_; }
    uint64_t driverCalls(SMCCommand command) const;
    // Every write the SMC accepted, in order, with the value it decoded.
    const std::vector<std::pair<std::string, double>>& writes() const { return writes_; }

    bool isForced(size_t fan) const;
    void setTemperature(std::string_view key, double celsius);

private:
    struct FanState {
        Fan limits;
        double actual = 0;
        double target = 0;
        double mode = 0;
        std::optional<std::pair<double, Date>> pendingMode;  // value, when it shows
    };

    void advance();
    double mode(const FanState& fan) const;
    bool writeMode(size_t fan, double value);

    Config config_;
    const Clock& clock_;
    Date lastAdvance_;
    std::vector<FanState> fans_;
    std::map<std::string, double, std::less<>> temperatures_;
    double unlock_ = 0;
    double forceBits_ = 0;

    struct Failure {
        uint32_t code;
        uint8_t command;
        int remaining;
        SMCResult result;
    };
    std::vector<Failure> failures_;
    int kernelFailures_ = 0;
    uint64_t calls_ = 0;
    std::map<uint8_t, uint64_t> callsByCommand_;
    std::vector<std::pair<std::string, double>> writes_;
};

}  // namespace zentrol
