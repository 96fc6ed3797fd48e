/*
 * Gives a path's own bytes back unchanged, without checking their encoding.
 */
#include "cli/name_bytes.h"

namespace brennick::cli {

std::string NameBytes(const std::filesystem::path& path) { return path.native(); }

}  // namespace brennick::cli
