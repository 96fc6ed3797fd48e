// A moment as the user's clock shows it, to the minute.
#pragma once

#include <cstdint>
#include <string>

namespace brennick::base {

// "2026-12-31 21:48": seconds since 1970 (UTC) in the local time zone.
std::string LocalMinuteText(std::int64_t secondsSince1970);

}  // namespace brennick::base
