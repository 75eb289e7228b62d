// The application folder: where History.txt lives and where every run makes
// its output folder. Also the small path helpers the batch and the history
// share.
#pragma once

#include <string>

// The application folder; empty (the current folder) when it cannot be had.
// It comes from, in this order: a folder set by UseAppFolder (the
// command-line front end); the current folder when the process was started
// without arguments; otherwise the folder of the quoted program path on the
// command line (AppFolderFromCommandLine).
std::wstring AppFolder();

// Makes AppFolder answer folder from now on. Call before any run starts.
void UseAppFolder(const std::wstring& folder);

// The folder part of the first quoted string of a command line: from just
// after the first double quote up to the next one (or the end), cut just
// after the last '\' or '/'. Empty when there is no quote or no separator
// in the quoted part.
std::wstring AppFolderFromCommandLine(const std::wstring& commandLine);

// The argument part of a full command line: what follows the program path
// (quoted or not) and the blanks after it.
std::wstring CommandLineArguments(const std::wstring& commandLine);

// folder + separator + name. No separator is added when folder is empty or
// already ends with one, so an empty folder means the current folder, never
// the root of the drive.
std::wstring JoinFolder(const std::wstring& folder, const std::wstring& name);
