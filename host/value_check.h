#pragma once
// The values the command line gives (--set, --key, --layer, --param)
// checked against the parameters the plug-in declares before the command
// makes anything. The plug-in's own set-up makes its preset folder under the
// home and tries a file in it, so the check runs that set-up in a child
// process that may read files but neither make nor change one: it sees the
// presets, and so the parameters, that the command will see.

#include <string>

#include "host/fxhost_arguments.h"

class Project;

// False with the reason for the first value the command would refuse as bad
// usage. What the child cannot judge (a plug-in that does not set up, a
// system without the sandbox) is left to the command, which takes the
// values in its turn.
bool valuesTaken(const Arguments& args, const Project& project, std::string* problem);
