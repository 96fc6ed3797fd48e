// File names in JSON rows. "file" is always a string; a name that is not
// valid UTF-8 shows there with U+FFFD for the bytes that are not, and the row
// also carries "file_base64", the name's exact bytes (see NameBytes) in
// base64, so that every row maps back to its file.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace brennick::cli {

using Json = nlohmann::ordered_json;

// Adds "file" (and "file_base64" where needed) to row.
void PutFileName(Json& row, const std::filesystem::path& file);

// Standard base64 with padding.
std::string Base64(std::string_view bytes);

// One line of JSON; bytes that are not UTF-8 in strings become U+FFFD.
std::string JsonLine(const Json& json);

}  // namespace brennick::cli
