#include "widgets/WidgetOptions.h"

#include <charconv>
#include <cmath>

namespace zentrol::widgets {

namespace {

std::optional<double> number(const std::string& text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

const char* WidgetOptions::usage()
{
    return "usage: zentrol-widgets [--family small|medium|large] [--appearance auto|light|dark]\n"
           "                       [--contrast standard|increased] [--container DIR]\n"
           "                       [--png FILE [--scale N] [--gallery] [--now SECONDS]]\n"
           "                       [--print-timeline [--now SECONDS]]\n"
           "Shows the Mac Health widget in a frameless window; a click opens Zentrol there.\n";
}

Expected<WidgetOptions, std::string> WidgetOptions::parse(const std::vector<std::string>& arguments)
{
    WidgetOptions options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= arguments.size()) return std::nullopt;
            return arguments[++i];
        };
        auto missing = [&] { return Unexpected{"The option " + a + " needs a value."}; };
        if (a == "--help" || a == "-h") {
            options.help = true;
        } else if (a == "--family") {
            const auto v = value();
            if (!v) return missing();
            const auto family = widgetFamily(*v);
            if (!family || *family == WidgetFamily::extraLarge)
                return Unexpected{"Unknown widget size “" + *v + "”: use small, medium or large."};
            options.family = *family;
        } else if (a == "--appearance") {
            const auto v = value();
            if (!v) return missing();
            if (*v == "auto") options.appearance = Appearance::automatic;
            else if (*v == "light") options.appearance = Appearance::light;
            else if (*v == "dark") options.appearance = Appearance::dark;
            else return Unexpected{"Unknown appearance “" + *v + "”: use auto, light or dark."};
        } else if (a == "--contrast") {
            const auto v = value();
            if (!v) return missing();
            if (*v == "standard") options.increasedContrast = false;
            else if (*v == "increased") options.increasedContrast = true;
            else return Unexpected{"Unknown contrast “" + *v + "”: use standard or increased."};
        } else if (a == "--container") {
            const auto v = value();
            if (!v || v->empty()) return missing();
            options.container = *v;
        } else if (a == "--png") {
            const auto v = value();
            if (!v || v->empty()) return missing();
            options.png = *v;
        } else if (a == "--scale") {
            const auto v = value();
            if (!v) return missing();
            const auto scale = number(*v);
            if (!scale || *scale < 1 || *scale > 4) return Unexpected{std::string("The scale must be a number from 1 to 4.")};
            options.scale = *scale;
        } else if (a == "--now") {
            const auto v = value();
            if (!v) return missing();
            const auto seconds = number(*v);
            if (!seconds) return Unexpected{std::string("The time must be a number of seconds since 1970.")};
            options.now = Date::fromTimeIntervalSince1970(*seconds);
        } else if (a == "--gallery") {
            options.gallery = true;
        } else if (a == "--print-timeline") {
            options.printTimeline = true;
        } else {
            return Unexpected{"Unknown option “" + a + "”."};
        }
    }
    return options;
}

}  // namespace zentrol::widgets
