#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "formats/inplacewriter.h"

namespace brennick::formats {

namespace {

std::string SystemMessage(int code) { return std::generic_category().message(code); }

// A page of the mapping that no longer has a file behind it raises SIGBUS.
// While a copy runs, the handler jumps back to it; any other SIGBUS goes to
// the handler that was there before.
thread_local sigjmp_buf* volatile tCopying = nullptr;
struct sigaction gPrevious {};
int gInstalled = 0;

extern "C" void OnBusError(int /*signal*/, siginfo_t* /*info*/, void* /*context*/) {
    sigjmp_buf* const jump = tCopying;
    if (jump != nullptr) siglongjmp(*jump, 1);
    // Not one of ours: the previous handling takes over when the instruction
    // runs again.
    sigaction(SIGBUS, &gPrevious, nullptr);
}

void InstallBusHandler() {
    if (gInstalled++ > 0) return;
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &gPrevious);
}

void RemoveBusHandler() {
    if (--gInstalled > 0) return;
    sigaction(SIGBUS, &gPrevious, nullptr);
}

// memcpy that reports a missing page instead of ending the program.
bool GuardedCopy(void* to, const void* from, std::size_t size) {
    sigjmp_buf jump;
    if (sigsetjmp(jump, 0) != 0) {
        tCopying = nullptr;
        return false;
    }
    tCopying = &jump;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(to, from, size);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    tCopying = nullptr;
    return true;
}

const char kShrank[] = "the file shrank or could not be read back while it was written";

}  // namespace

InPlaceWriter::InPlaceWriter(RegularFile& file) : file_(file), size_(file.Size()) {
    if (size_ == 0 || size_ > static_cast<std::uint64_t>(SIZE_MAX)) return;
    void* map = ::mmap(nullptr, static_cast<std::size_t>(size_), PROT_READ | PROT_WRITE, MAP_SHARED,
                       file.NativeHandle(), 0);
    if (map == MAP_FAILED) return;  // positioned writes instead
    map_ = static_cast<std::uint8_t*>(map);
    InstallBusHandler();
}

InPlaceWriter::~InPlaceWriter() {
    if (map_ == nullptr) return;
    ::munmap(map_, static_cast<std::size_t>(size_));
    RemoveBusHandler();
}

bool InPlaceWriter::InRange(std::uint64_t offset, std::size_t size, std::string& error) const {
    if (offset <= size_ && size <= size_ - offset) return true;
    error = "cannot write: beyond the end of the file";
    return false;
}

bool InPlaceWriter::Read(std::uint64_t offset, std::span<std::uint8_t> out, std::string& error) {
    if (!InRange(offset, out.size(), error)) return false;
    if (map_ == nullptr) {
        std::string reason;
        if (file_.ReadAt(offset, out, reason) == out.size()) return true;
        error = reason.empty() ? std::string("cannot read: ") + kShrank : reason;
        return false;
    }
    if (GuardedCopy(out.data(), map_ + offset, out.size())) return true;
    error = std::string("cannot read: ") + kShrank;
    return false;
}

bool InPlaceWriter::Write(std::uint64_t offset, std::span<const std::uint8_t> data,
                          std::string& error) {
    if (!InRange(offset, data.size(), error)) return false;
    if (map_ == nullptr) return file_.WriteAt(offset, data, error);
    if (GuardedCopy(map_ + offset, data.data(), data.size())) return true;
    error = std::string("cannot write: ") + kShrank;
    return false;
}

bool InPlaceWriter::Flush(std::string& error) {
    if (map_ != nullptr && ::msync(map_, static_cast<std::size_t>(size_), MS_SYNC) != 0) {
        error = "cannot flush: " + SystemMessage(errno);
        return false;
    }
    int result;
    do {
        result = ::fdatasync(file_.NativeHandle());
    } while (result != 0 && errno == EINTR);
    if (result == 0) return true;
    error = "cannot flush: " + SystemMessage(errno);
    return false;
}

bool InPlaceWriter::StillAt(const std::filesystem::path& path) const {
    struct stat named {};
    struct stat open {};
    return ::stat(path.c_str(), &named) == 0 && ::fstat(file_.NativeHandle(), &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

}  // namespace brennick::formats
