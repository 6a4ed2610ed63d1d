#pragma once
// Reading a secret (the text `lumvik-cli scramble` scrambles) from standard
// input rather than from the command line, where the shell's history and the
// process list would show it.

#include <cstdio>
#include <optional>
#include <string>

namespace lumvik {

// Reads one line from the descriptor `in`; its end ("\n" or "\r\n") is not
// part of the text. On a terminal `prompt` goes to `err` first and the typed
// text is not echoed; echo comes back when the line is read, and also when
// SIGINT, SIGTERM, SIGHUP or SIGQUIT ends the program while it waits (the
// signal then ends it as it would have). From a pipe or a file the first line
// is taken as it comes. Nothing when the input ends before a character.
std::optional<std::string> ReadSecretLine(int in, std::FILE* err, const char* prompt);

}  // namespace lumvik
