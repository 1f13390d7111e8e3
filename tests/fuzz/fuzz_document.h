#pragma once
// For fuzz targets that read through a document: one quiet document of the
// process, made on first use with HOME and the plug-in folder at a folder of
// this process (removed when it ends), so that nothing of the user's is read
// or written.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "document/application.h"
#include "document/scene_manager.h"
#include "foundation/folders.h"

inline std::filesystem::path fuzzHome()
{
    return std::filesystem::temp_directory_path() / ("fuzz-home-" + std::to_string(::getpid()));
}

inline EffectApplication& quietFuzzDocument()
{
    static EffectApplication* document = [] {
        const std::filesystem::path home = fuzzHome();
        std::filesystem::create_directories(home / "plugin");
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
        setPluginFolder((home / "plugin").c_str());
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(fuzzHome(), ignored);
        });
        auto* made = new EffectApplication("Torvalen");
        made->initialize(false);
        made->sceneManager->ensureScenes();
        return made;
    }();
    return *document;
}
