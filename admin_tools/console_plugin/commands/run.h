// One run of halvgard-control, from the command line to the exit status.
#pragma once

// Parses the line once, builds the one command handler and runs it. Returns
// 0 after help or an empty line, 1 for a rejected line or a failed command,
// otherwise the command's result. Whatever escapes the command's own error
// handling is printed here on standard error: "Error: <what()>" for a
// std::exception, "An unknown error occurred." for anything else (status 1).
// Output that standard output did not take fails a command that succeeded:
// "Error: Couldn't write to the standard output.", status 1.
int RunControl(int argc, const char* const argv[]);
