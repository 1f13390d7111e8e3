#pragma once
// The host's project file: one effect instance with its parameter values,
// layer bindings, composition and flattened sequence data.
//
//   fxhost project 1
//   effect "KS_TN_Devel"       the plug-in's match name
//   comp "comp.txt"            the composition (relative to the project's folder)
//   value 3 40                 a parameter's value by id (a colour: red green blue)
//   key 27 0 0                 a keyframe by id: frame, value; keys make the
//   key 27 30 100              value vary (linearly for sliders and colours)
//   layer 23 comp 2            a layer parameter bound to a composition layer
//   layer 24 file "back.png"   ... or to a picture file
//   flat 1234                  the flattened sequence data: exactly that many
//   <1234 bytes>               bytes after the line's LF, then an LF
//
// Numbers are written in the C locale with the fewest digits that read back
// exactly, so reading a project and writing it gives the same bytes.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/host_text.h"

struct ProjectKey {
    double frame = 0;
    std::vector<double> values;
};

struct ProjectValue {
    int line = 0;
    std::vector<double> values;    // a static value; empty when keyed
    std::vector<ProjectKey> keys;  // in frame order
};

struct ProjectLayer {
    int line = 0;
    int32_t compLayer = 0;  // a layer id of the composition, or 0
    std::string file;       // a picture file, as written
};

class Project {
public:
    std::string path;       // where it was read from, or empty
    std::string matchName;
    std::string comp;       // as written
    int compLine = 0;
    std::map<int32_t, ProjectValue> values;  // by parameter id
    std::map<int32_t, ProjectLayer> layers;  // by parameter id
    bool hasFlat = false;
    std::string flat;
    int flatLine = 0;

    bool read(const std::string& text, const std::string& filePath, HostFileError* error);
    std::string write() const;
    // A path of the project resolved against its folder.
    std::string resolve(const std::string& written) const { return resolvePath(folderOf(path), written); }
};

bool openProject(const std::string& path, Project* project, HostFileError* error);
// Written beside the target and renamed over it; false with a reason.
bool saveProject(const std::string& path, const Project& project, std::string* problem);
