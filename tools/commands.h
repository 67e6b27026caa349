// One function per subcommand, each in its own file.
#pragma once

#include <string>

#include "tools/options.h"

namespace cli {

int RunList(const Options &o);
int RunRender(const Options &o);
int RunSheet(const Options &o);
int RunJoin(const Options &o);

// "erasefx: message" and the pointer to the command's help; returns 2.
int Usage(const std::string &command, const std::string &message);
// "erasefx: message"; returns 1.
int Fail(const std::string &message);
// --jobs, or every hardware thread.
int JobsOf(const Options &o);
std::string FormatSeconds(double s);

}  // namespace cli
