// The host's side of the standard streams: whether standard error is a
// terminal and how wide it is, and how a broken pipe on standard output ends
// the program.
#pragma once

namespace brennick::cli {

// True when standard error is a terminal that takes the "\r" and erase-line
// control the progress line uses (on Windows this turns that control on).
bool PrepareStderrTerminal();

// True when standard output is a terminal.
bool StdoutIsTerminal();

// The width of the terminal on standard error in columns; 0 when unknown.
int StderrColumns();

// True when errorCode (an errno value) says the reader of a pipe went away.
bool IsBrokenPipe(int errorCode);

// Ends the program at once and in silence, as a reader that quit early
// expects: on POSIX by the SIGPIPE that a write would have raised.
[[noreturn]] void EndAfterBrokenPipe();

}  // namespace brennick::cli
