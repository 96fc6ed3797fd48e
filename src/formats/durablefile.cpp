// What both systems share; the system calls are in durablefile_*.cpp.
#include "formats/durablefile.h"

namespace brennick::formats {

DurableFile::~DurableFile() {
    std::string ignored;
    Close(ignored);
}

}  // namespace brennick::formats
