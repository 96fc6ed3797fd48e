// What both systems share; the system calls are in durablefile_*.cpp.
#include "files/durablefile.h"

namespace brennick::files {

DurableFile::~DurableFile() {
    std::string ignored;
    Close(ignored);
}

}  // namespace brennick::files
