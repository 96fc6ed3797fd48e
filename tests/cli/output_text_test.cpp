// The tool's own words for what the engine reports.
#include <gtest/gtest.h>

#include "cli/output.h"

namespace brennick::cli {
namespace {

TEST(CliOutputText, AFinishedInterruptedConvertSaysHowManyRecords) {
    EXPECT_EQ(FinishedInterruptedText(3), "finished a convert that was interrupted (3 records)");
    EXPECT_EQ(FinishedInterruptedText(1), "finished a convert that was interrupted (1 record)");
    EXPECT_EQ(FinishedInterruptedText(0), "finished a convert that was interrupted (0 records)");
    EXPECT_EQ(FinishedInterruptedText(3, true),
              "would finish a convert that was interrupted (3 records)");
}

}  // namespace
}  // namespace brennick::cli
