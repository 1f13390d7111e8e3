#pragma once
// The values of an fxhost command's instance: those of the project it
// starts from, then those the command line gives, kept in the project the
// command writes.

#include <string>
#include <vector>

#include "host/fxhost_arguments.h"

class EffectInstance;
class Project;
struct ParamDeclaration;

// Applies the project's values and layers to the instance; false (the
// file's error printed) for an id the plug-in does not have or a value it
// does not take.
bool applyProject(const Project& project, EffectInstance& instance);

// The values the project will keep all read back: false with the first
// that the effect left where fxhost would refuse it.
bool projectValuesFit(const Project& project, const std::vector<ParamDeclaration>& params, std::string* problem);

// Applies --set, --key and --layer to the instance and to the project that
// will be written; false with a reason for anything it cannot take (with
// *unreadable set when that is a picture file). Each parameter takes one
// --set, one --layer, or --key at distinct frames (keys only where it can
// vary in time). Without readPictures a layer's file is not read (nor bound).
bool applyOptions(const Arguments& args, EffectInstance& instance, Project* out, std::string* problem,
                  bool* unreadable, bool readPictures = true);
