#include "base/localtime.h"

#include <ctime>

namespace brennick::base {

std::string LocalMinuteText(std::int64_t secondsSince1970) {
    const auto when = static_cast<std::time_t>(secondsSince1970);
    std::tm parts{};
    if (localtime_s(&parts, &when) != 0) return {};
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
    return text;
}

}  // namespace brennick::base
