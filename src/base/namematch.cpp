/*
 * Compares names through keys, one 32-bit value per UTF-16 unit or invalid byte, so equality of
 * names becomes equality of key strings. UpperCaseUnit supplies the case folding from a table of
 * runs, and FindIgnoringCase applies the same keys to a folder's entries.
 */
#include "base/namematch.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <system_error>

#include "base/pathtext.h"
#include "base/unicode.h"

namespace brennick::base {

namespace {

// Units from first to last, counted in steps, that share one signed distance to their upper case.
// With first 0x101, step 2 and amount -1, 0x103 becomes 0x102, while 0x102 is off the step and
// stays.
struct UpperCaseRun {
    char16_t first;
    char16_t last;
    std::int32_t amount;
    std::uint8_t step;
};

// Rows must ascend by first, because UpperCaseUnit searches them by halves.
constexpr UpperCaseRun kUpperCase[] = {
#include "base/upcasetable.inc"
};

// What a name is compared by: each UTF-16 unit in upper case, and each byte
// that is no UTF-8 as a value above every unit.
std::u32string ComparisonKeys(std::string_view name) {
    std::u32string keys;
    keys.reserve(name.size());
    std::u16string units;
    for (std::size_t i = 0; i < name.size();) {
        const DecodedChar c = DecodeUtf8(name, i);
        i += c.length;
        if (!c.valid) {
            // Byte 0xFF becomes 0x100FF, which no 16-bit unit can equal.
            keys.push_back(0x10000 + c.value);
            continue;
        }
        units.clear();
        AppendUtf16(units, c.value);
        for (const char16_t unit : units) keys.push_back(UpperCaseUnit(unit));
    }
    return keys;
}

}  // namespace

char16_t UpperCaseUnit(char16_t unit) {
    if (unit < 0x80) return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 32) : unit;
    // The last run that starts at or before the unit.
    const auto* run =
        std::upper_bound(std::begin(kUpperCase), std::end(kUpperCase), unit,
                         [](char16_t u, const UpperCaseRun& r) { return u < r.first; });
    // The unit lies before the first run, so there is no row to step back to.
    if (run == std::begin(kUpperCase)) return unit;
    --run;
    if (unit > run->last || (unit - run->first) % run->step != 0) return unit;
    return static_cast<char16_t>(unit + run->amount);
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    return ComparisonKeys(a) == ComparisonKeys(b);
}

std::optional<std::filesystem::path> FindIgnoringCase(
    const std::filesystem::path& folder, std::string_view name,
    const std::function<bool(const std::filesystem::path&)>& accept) {
    namespace fs = std::filesystem;
    const std::u32string wanted = ComparisonKeys(name);
    std::optional<fs::path> found;
    std::error_code ec;
    // A folder that cannot be opened sets ec; the loop then does not run and the result is empty.
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& candidate = it->path();
        // The name is tested first, so accept is called only for entries that match.
        if (ComparisonKeys(Utf8Of(candidate.filename())) != wanted) continue;
        if (accept && !accept(candidate)) continue;
        // Keeping the smallest name makes the choice repeatable: of "Readme" and "README", the
        // latter wins.
        if (!found || candidate.filename() < found->filename()) found = candidate;
    }
    return found;
}

}  // namespace brennick::base
