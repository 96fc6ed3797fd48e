#include "model/failure.h"

namespace brennick {

Failure FailureOfOpen(files::OpenRefusal refusal, const std::string& error) {
    using files::OpenRefusal;
    switch (refusal) {
        case OpenRefusal::Missing:
            return SystemFailure(FailureKind::Missing, error);
        case OpenRefusal::NotPermitted:
            return SystemFailure(FailureKind::NotPermitted, error);
        case OpenRefusal::ReadOnly:
            return SystemFailure(FailureKind::ReadOnly, error);
        case OpenRefusal::InUse:
            return SystemFailure(FailureKind::InUseByAnotherProgram, error);
        case OpenRefusal::AnotherRun:
            return {FailureKind::AnotherRun, {}};
        case OpenRefusal::Folder:
            return SystemFailure(FailureKind::Folder, error);
        case OpenRefusal::NotAFile:
            return SystemFailure(FailureKind::NotAFile, error);
        case OpenRefusal::None:
        case OpenRefusal::Other:
            break;
    }
    return SystemFailure(FailureKind::ReadError, error);
}

}  // namespace brennick
