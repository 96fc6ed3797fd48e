// What both systems share; the stamp and the flush are in inplacewriter_*.cpp.
#include "files/inplacewriter.h"

#include "files/fileidentity.h"

namespace brennick::files {

// The size is taken once, here, and is the limit InRange checks against.
InPlaceWriter::InPlaceWriter(RegularFile& file) : file_(file), size_(file.Size()) {}

InPlaceWriter::~InPlaceWriter() = default;

bool InPlaceWriter::InRange(std::uint64_t offset, std::size_t size, std::string& error) const {
    // Subtracting avoids a sum that could wrap round. With size_ 100 and offset 90, 10 bytes pass
    // and 11 do not; the first test keeps the subtraction from going below zero.
    if (offset <= size_ && size <= size_ - offset) return true;
    error = "cannot write: beyond the end of the file";
    return false;
}

bool InPlaceWriter::Write(std::uint64_t offset, std::span<const std::uint8_t> data,
                          std::string& error) {
    return InRange(offset, data.size(), error) && file_.WriteAt(offset, data, error);
}

bool StillAt(const RegularFile& file, const std::filesystem::path& path) {
    const auto named = IdentityAt(path);
    // Two empty optionals compare equal, so a missing name must be ruled out first.
    return named.has_value() && named == IdentityOf(file);
}

bool InPlaceWriter::StillAt(const std::filesystem::path& path) const {
    return files::StillAt(file_, path);
}

}  // namespace brennick::files
