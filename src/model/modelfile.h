// A model file opened for one operation: regular files only, read and written
// at absolute offsets. Anything that is not a regular file (a folder, a FIFO,
// a device) fails to open, so no scan can block or read without end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace brennick {

class ModelFile {
  public:
    enum class Mode { Read, Update };

    ModelFile() = default;
    ~ModelFile();
    ModelFile(ModelFile&& other) noexcept;
    ModelFile& operator=(ModelFile&& other) noexcept;
    ModelFile(const ModelFile&) = delete;
    ModelFile& operator=(const ModelFile&) = delete;

    // Opens an existing regular file; never creates or truncates one.
    // On failure returns false and sets error to a readable reason.
    bool Open(const std::filesystem::path& path, Mode mode, std::string& error);
    bool IsOpen() const;
    std::uint64_t Size() const { return size_; }

    // Reads up to buffer.size() bytes at offset; returns the count read, 0 at
    // the end of the file. On a read error returns 0 and sets error.
    std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer, std::string& error);
    // Writes all of data at offset. On failure returns false and sets error.
    bool WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data, std::string& error);
    // Closes the file; reports a failure that only shows at close.
    bool Close(std::string& error);

  private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
    std::uint64_t size_ = 0;
};

}  // namespace brennick
