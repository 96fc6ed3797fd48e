// What both systems share; the system calls are in durablefile_*.cpp.
#include "files/durablefile.h"

#include <system_error>

namespace brennick::files {

DurableFile::~DurableFile() { Discard(); }

// Errors are dropped because the destructor has no way to report them. With unpublished_ empty,
// the file is only closed and stays on disk.
void DurableFile::Discard() {
    std::string ignored;
    Close(ignored);
    if (unpublished_.empty()) return;
    std::error_code failed;
    std::filesystem::remove(unpublished_, failed);
    unpublished_.clear();
}

bool DurableFile::CloseToPublish(bool& alreadyExists, std::string& error) {
    alreadyExists = false;
    // A file from Create or OpenToAppend alone leaves unpublished_ empty, and is refused here
    // still open.
    if (unpublished_.empty()) {
        error = Says("cannot name", "not a file of its own");
        return false;
    }
    if (Close(error)) return true;
    Discard();
    return false;
}

bool DurableFile::CreateToPublish(const std::filesystem::path& path, std::string& error) {
    // Runs first because Create only closes the previous file; its unpublished path would be
    // overwritten below and the file left behind.
    Discard();
    if (!Create(path, error)) return false;
    unpublished_ = path;
    return true;
}

std::string DurableFile::Says(const char* doing, const std::string& reason) const {
    return doing + (subject_.empty() ? std::string() : " " + subject_) + ": " + reason;
}

bool DurableFile::WritableNow(std::string& error) const {
    if (IsOpen()) return true;
    error = Says("cannot write", "file not open");
    return false;
}

}  // namespace brennick::files
