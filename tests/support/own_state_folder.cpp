// Every Convert this test program runs keeps its journals in a state folder
// of the program's own, removed at its end, even when the program is started
// by hand rather than by ctest: never in the user's.
#include "support/state_folder.h"

namespace {

const brennick::test::TestStateFolder kOwnStateFolder;

}  // namespace
