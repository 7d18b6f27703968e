#pragma once

#include <string>

#include "zentrol/platform/SMCKeyDriver.h"

namespace zentrol {

// The fans of Linux hwmon chips dressed as SMC fan keys: "FNum", and for each
// of the first four fans found F<i>Ac (fanN_input), F<i>Mn (fanN_min),
// F<i>Mx (fanN_max), F<i>Tg (fanN_target, else pwmN scaled by the maximum)
// and F<i>Md (pwmN_enable: 1 is forced). Mode and target keys are writable
// only when writes are allowed; giving a fan back restores the automatic
// mode it had when this driver first saw it.
class HwmonSMCDriver final : public SMCKeyDriver {
public:
    static constexpr int pwmMax = 255;

    explicit HwmonSMCDriver(const std::string& sysRoot = "/sys", bool allowWrites = false);

    size_t fanCount() const { return fanCount_; }

private:
    size_t fanCount_ = 0;
};

}  // namespace zentrol
