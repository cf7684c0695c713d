#pragma once
// What every subcommand of the command line shares: error lines and the frame around its run.

#include <QtCore/QString>
#include <functional>

// Writes one line of UTF-8 text to standard error.
void vekCliPrintErr(const QString& Text);

// Help goes to standard output (exit 0); an argument error, prefixed "vekora NAME: ", goes to standard
// error with the usage (exit 2); otherwise Run's result, and a raised error becomes one line on
// standard error (exit 1).
int vekCliRun(const char* Name, const char* Usage, bool Help, const QString& ArgumentError,
              const std::function<int()>& Run);
