#include "platform/linux/HwmonSMCDriver.h"

#include <algorithm>

#include "core/common/Numeric.h"
#include "core/system/SMCFanKeys.h"
#include "platform/linux/HwmonTree.h"

namespace zentrol {

namespace {

constexpr int64_t pwmManual = 1;
constexpr int64_t pwmAutomatic = 2;

struct FanFiles {
    std::string input, min, max, target, pwm, enable;
    int64_t automaticMode = pwmAutomatic;
};

SMCKeyDriver::Reader integerFile(const std::string& path)
{
    return [path]() -> std::optional<double> {
        const auto v = HwmonTree::readInteger(path);
        return v ? std::optional<double>(static_cast<double>(*v)) : std::nullopt;
    };
}

int64_t rounded(double v) { return Numeric::saturatingInt64(Numeric::nearest(v)); }

}  // namespace

HwmonSMCDriver::HwmonSMCDriver(const std::string& sysRoot, bool allowWrites)
{
    std::vector<FanFiles> fans;
    for (const HwmonTree::Chip& chip : HwmonTree::chips(sysRoot)) {
        for (int n : HwmonTree::indices(chip.path, "fan", "_input")) {
            if (fans.size() >= static_cast<size_t>(SMCFanKeys::maxFans)) break;
            const std::string fan = chip.path + "/fan" + std::to_string(n);
            const std::string pwm = chip.path + "/pwm" + std::to_string(n);
            auto present = [](const std::string& path) { return HwmonTree::exists(path) ? path : std::string(); };
            FanFiles f{fan + "_input", present(fan + "_min"),   present(fan + "_max"),
                       present(fan + "_target"), present(pwm), present(pwm + "_enable")};
            if (const auto mode = f.enable.empty() ? std::nullopt : HwmonTree::readInteger(f.enable);
                mode && *mode != pwmManual)
                f.automaticMode = *mode;
            fans.push_back(std::move(f));
        }
    }
    fanCount_ = fans.size();

    addKey(SMCFanKeys::fanCount, "ui8 ", [n = fanCount_] { return static_cast<double>(n); });
    for (size_t i = 0; i < fans.size(); ++i) {
        const FanFiles& f = fans[i];
        const auto fan = static_cast<int64_t>(i);
        addKey(SMCFanKeys::actualKey(fan), "fpe2", integerFile(f.input));
        if (!f.min.empty()) addKey(SMCFanKeys::minimumKey(fan), "fpe2", integerFile(f.min));
        if (!f.max.empty()) addKey(SMCFanKeys::maximumKey(fan), "fpe2", integerFile(f.max));

        if (!f.target.empty()) {
            Writer write;
            if (allowWrites)
                write = [path = f.target](double rpm) { return HwmonTree::writeInteger(path, rounded(rpm)); };
            addKey(SMCFanKeys::targetKey(fan), "fpe2", integerFile(f.target), write);
        } else if (!f.pwm.empty() && !f.max.empty()) {
            // Without a target file the duty cycle stands in, scaled so the
            // maximum speed is full duty.
            auto read = [f]() -> std::optional<double> {
                const auto pwm = HwmonTree::readInteger(f.pwm), max = HwmonTree::readInteger(f.max);
                if (!pwm || !max) return std::nullopt;
                return static_cast<double>(*pwm) * static_cast<double>(*max) / pwmMax;
            };
            Writer write;
            if (allowWrites)
                write = [f](double rpm) {
                    const auto max = HwmonTree::readInteger(f.max);
                    if (!max || *max <= 0) return false;
                    const int64_t duty = std::clamp<int64_t>(rounded(rpm * pwmMax / static_cast<double>(*max)), 0, pwmMax);
                    return HwmonTree::writeInteger(f.pwm, duty);
                };
            addKey(SMCFanKeys::targetKey(fan), "fpe2", read, write);
        }

        if (!f.enable.empty()) {
            auto read = [path = f.enable]() -> std::optional<double> {
                const auto mode = HwmonTree::readInteger(path);
                if (!mode) return std::nullopt;
                return *mode == pwmManual ? 1.0 : 0.0;
            };
            Writer write;
            if (allowWrites)
                write = [path = f.enable, automatic = f.automaticMode](double forced) {
                    if (forced != 0 && forced != 1) return false;
                    return HwmonTree::writeInteger(path, forced == 1 ? pwmManual : automatic);
                };
            addKey(SMCFanKeys::modeKeyUpper(fan), "ui8 ", read, write);
        }
    }
}

}  // namespace zentrol
