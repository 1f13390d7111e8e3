#pragma once
// The folders where the engine keeps its files, and the start-up step that
// installs an effect's default presets.
//
// Documents folder: $HOME/Documents. Application-data folder: $XDG_DATA_HOME,
// else $HOME/.local/share; the maker's folder "Kestrine" goes into its parent.
// Folders are made only below a home folder that exists (or, with
// $XDG_DATA_HOME, below the data folder's parent, which must exist): a home
// that is missing fails every call and nothing is made.
// The plug-in folder is the folder of the shared object that holds this code.
// Every function answers false (and leaves the out path empty) when a path
// cannot be had or would not fit a PathString.

class PathString;

// Documents/Kestrine/folder[/file]; with create, every folder up to and
// including `folder` is made when missing (never the file).
bool makerDocumentsPath(PathString& out, const char* folder, const char* file, bool create);

// <parent of the application-data folder>/Kestrine[/folder]; "Kestrine" (and
// what leads to it) is made when missing, `folder` is not.
bool makerAppDataPath(PathString& out, const char* folder);

// The folder of the plug-in file [+ '/' + name]. Found once per process;
// a failed search is not kept, so the next call tries again.
bool pluginFolder(PathString& out, const char* name);
// Puts another folder in the found one's place (tests give each process a
// folder of its own); null or empty makes the next call search again.
void setPluginFolder(const char* folder);

// Installs the default presets of a product ("Torvalen", "Quessary"): unless a
// file can be created in Documents/Kestrine/<product>, copies the tree
// "<product> Presets" beside the plug-in file into that folder. Dot entries,
// empty files and entries that are neither files nor folders are skipped.
void setUpPresetsFolder(const char* product);
