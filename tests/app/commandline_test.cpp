// The window program's command line: --help and --version print and exit,
// as brennick-cli's do, before any window or display is needed; everything
// else, "--help" after "--" included, is for the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup.h"
#include "support/host.h"

namespace brennick {
namespace {

TEST(WindowCommandLine, HelpAndVersionComeFirstUpToADoubleDash) {
    const struct {
        std::vector<std::string> arguments;
        Asked asked;
    } cases[] = {
        {{}, Asked::Window},
        {{"plane.mdl"}, Asked::Window},
        {{"--help"}, Asked::Help},
        {{"-h"}, Asked::Help},
        {{"--version"}, Asked::Version},
        {{"plane.mdl", "--help"}, Asked::Help},
        {{"--version", "--help"}, Asked::Version},
        {{"-platform", "offscreen", "--help"}, Asked::Help},
        {{"--", "--help"}, Asked::Window},
        {{"--", "-h", "--version"}, Asked::Window},
        {{"--helper"}, Asked::Window},
        {{"-help"}, Asked::Window},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& argument : c.arguments) line += " " + argument;
        SCOPED_TRACE("brennick" + line);
        EXPECT_EQ(WhatIsAsked(c.arguments), c.asked);
    }
}

// The real program, with no display to open a window on: one that tried
// would fail or, under Wine, never end.
TEST(WindowCommandLine, TheProgramPrintsAndExitsWithoutAWindow) {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        test::UnsetEnvironment(variable);
    const std::string help = ProgramHelp();
    const struct {
        std::vector<std::string> arguments;
        std::string out;
    } cases[] = {
        {{"--help"}, help},
        {{"-h"}, help},
        {{"plane.mdl", "--help"}, help},
        {{"--version"}, "brennick " BRENNICK_VERSION "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        const test::ProgramResult run = test::RunProgram(BRENNICK_PROGRAM, c.arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
    }
    // The help names what the program takes.
    EXPECT_EQ(help.rfind("Usage: brennick [--] [MODEL.mdl]\n", 0), 0u) << help;
    for (const char* option : {"-h, --help", "--version", "brennick -- -old.mdl"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

TEST(WindowCommandLine, AnAnswerThatCannotBeWrittenIsAnError) {
    const test::OutputEnding ending =
        test::RunWithStdout(BRENNICK_PROGRAM, {"--version"}, test::StdoutTo::FailingDevice);
    EXPECT_EQ(ending.status, 1);
    // The system's words follow (on Windows they are not the C runtime's).
    EXPECT_EQ(ending.err.rfind("brennick: cannot write to standard output: ", 0), 0u) << ending.err;
}

}  // namespace
}  // namespace brennick
