#pragma once
// The files an instance command reads and writes, held apart before anything
// is written: no output may be one of the command's inputs (the plug-in, the
// picture, the project, the composition and its pictures, layer files,
// scripts) nor another of its outputs, nor lie among the files the effect
// keeps under the documents folder. The same file is the same device and
// inode, through symbolic and hard links; a name that is not there yet is
// compared by its folder's resolved path and its name. The project written
// may be the project read: that is the command changing it.
//
// Standard output ("-", or any path leading to the file descriptor 1 is
// open on) is written as a stream; it is refused to the commands that print
// their report there.

#include <string>

#include "host/fxhost_arguments.h"

class Composition;
struct EditorSession;
class Project;

// False with one line naming the output and what it would destroy. The
// composition is the one the command read, its pictures inputs too.
bool outputsStandApart(const Arguments& args, const std::string& projectOut, const Project& project,
                       const Composition& comp, const EditorSession& session, std::string* problem);
