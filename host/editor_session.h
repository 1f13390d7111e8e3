#pragma once
// The set-up editor of an effect instance, opened by the host in its own
// process: the instance's parameter interface is updated and a draft frame
// rendered (so that the scene holds the warped layer), the start-up dialog
// runs when asked, and the main set-up window is shown in a top-level window
// while a script of user input runs. At the end the host prints the camera,
// the lights and the selection. Nothing of the instance is saved.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win/ui_script.h"

class EffectInstance;

struct EditorSession {
    int64_t frame = 0;               // the draft frame's number
    bool startup = false;            // the start-up dialog first
    std::vector<UiScriptStep> steps;  // the script, snapshots into snapshotDir
    std::string snapshotDir;         // where snapshots and main.png go; none when empty
    std::string mainPicture;         // the file main.png goes to until it is put in place; none when empty
};

// Reads a script for the editor: the window layer's script grammar, where
// `snapshot NAME` names a picture NAME.png in the snapshot folder (a plain
// name: letters, digits, '-', '_' and '.', not starting with '.'). False with
// "PATH:LINE: problem" for a line that does not parse, a snapshot name that
// is not plain, or a snapshot without a folder.
bool readEditorScript(const std::string& path, EditorSession* session, std::string* problem);

// Runs the editor on a set-up instance (its effect layer's picture is the
// input of the draft frame) and prints what it shows to out. The exit
// status: 0, or 1 with the reason on standard error.
int runEditorSession(EffectInstance& instance, const EditorSession& session, FILE* out);
