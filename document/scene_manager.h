#pragma once
// LumoSceneManager: the document's owner of its scenes and of the settings
// that travel with them. It holds the current scene, the light-bin scene
// (which keeps lights apart from the current scene) and the document's view
// context with its render settings; it opens the start-up scene, names new
// scenes "Untitled", reads and writes scene files and the preferences file,
// and asks the user for images that a scene names but that cannot be found.
//
// Its keyword lines are the settings header of scene, start-up and
// preferences files (scene_settings.cpp); it has no begin and end lines of
// its own.
//
// Files: the start-up scene "Kestrine Lumenforge Startup" in the plug-in's
// folder, read once and then deleted; the preferences file "Kestrine
// Lumenforge Prefs" in the maker's application-data folder, written, never
// read; the image search folders "Kestrine Environments" and "Kestrine Maps"
// in the plug-in documents folder (Documents/Kestrine/<product>). Scene and
// preferences files are written beside their target and renamed over it, so
// that a failed write keeps the old file.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/grow_array.h"
#include "foundation/keyword_object.h"
#include "foundation/path_string.h"
#include "platform/host/host_api.h"

class BinaryFile;
class GLViewContext;
class ImageMap;
class NamedObject;
class SceneX;
class qvWindow;
class SwatchItem;
class qvBitmap;
class qvFileHelper;

// Image files located by hand; their folders are searched for later images.
extern GrowArray<PathString> imageSearchFolders;

extern const char kStartupSceneName[];      // "Kestrine Lumenforge Startup"
extern const char kPreferencesFileName[];   // "Kestrine Lumenforge Prefs"

class LumoSceneManager : public KeywordObject {
public:
    // The accepted ranges of three settings; a value outside leaves the
    // setting as it was.
    static constexpr double kMaxRenderSide = 30000.0;   // pixels, from 1
    static constexpr int32_t kMinShadowQuality = 16;
    static constexpr int32_t kMaxShadowQuality = 8192;
    static constexpr int32_t kMaxUndoLevels = 100;      // from 0

    // Makes the view context with shadows on; registers the settings keys.
    LumoSceneManager();
    // Clears the current scene's undo history; deletes the light-bin scene,
    // the current scene and the view context.
    ~LumoSceneManager() override;
    LumoSceneManager(const LumoSceneManager&) = delete;
    LumoSceneManager& operator=(const LumoSceneManager&) = delete;

    // The settings header (scene_settings.cpp).
    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "LumoSceneManager"; }

    // Makes what is missing: the current scene, the light-bin scene,
    // "defaultMtl" in the current scene; keeps the background map and
    // answers it (or null).
    ImageMap* ensureScenes();
    // Opens the start-up scene (once) and, with a path, a scene file; see
    // scene_files.cpp. 0, or -1 when the file cannot be opened or read (the
    // current scene then stays as it was).
    int openScene(const char* path, bool redrawPalettes, bool loadLibrariesAfterStartup, bool loadLibraries);
    // Asks for a project file and opens it; true when it opened. The dialog
    // may be given (null: a new one).
    bool chooseAndOpenScene(qvFileHelper* dialog, bool loadLibraries);
    void closeScene(bool purgeLibraries);
    // Reads a scene file already open for reading: 0, or the first failing
    // reader result (the end of the data counts as success).
    int readSceneFile(BinaryFile* file, bool resolveImages, bool intoManager, bool skipRescan, bool fresh);
    int readSceneFromHandle(PF_Handle handle, bool redrawPalettes, PF_HandleSize offset, bool promptForImages);
    // Writes the settings and the current scene to the path; 0 or -1.
    int writeSceneFile(const char* path);
    // The settings (and the animation settings) to the preferences file; 0,
    // or -1 after its message.
    int writePrefsFile();
    void finishOpen(bool redrawPalettes);
    // With the editor main window attached: its object-style palette's
    // show-names flag and the four palettes' scroll positions are kept here
    // (the palettes get them back after an opening); without it nothing
    // changes. Called when a scene file is written and when a modal set-up
    // ends. 0.
    int rememberPaletteScrolls();

    // The callback of scene loading for image files that cannot be opened:
    // 0 found (path and thumbnail set), -1 not found, -3 not found and the
    // rest are to be skipped.
    static int locateImage(const char* imagePath, PathString& found, qvBitmap** thumbnail);
    // path = Documents/Kestrine/<product>/Kestrine Swatches/<kind>/<file>;
    // the two folders are made first. False when the path cannot be had.
    bool swatchFilePath(const char* kindFolder, const char* fileName, PathString& result);
    // Drops every loaded swatch; 0.
    int releaseSwatches();

    // The swatch libraries (swatch_library.cpp): materials, object styles,
    // lights and lighting styles. Files are named by the safe form of the
    // swatch name in the kind's folder; index lines and entries that are not
    // their own safe form are passed over, so no name leads out of the
    // folder. Files are written beside and renamed over the old ones.
    //
    // Rewrites the index (the placed swatches, in list order) and the files
    // of every placed swatch or of the given one; indexOnly writes the index
    // alone. 0, or -1 when a file could not be written (it keeps its old
    // contents).
    int saveMaterialSwatches(SwatchItem* only, bool indexOnly);
    int saveObjectStyleSwatches(SwatchItem* only, bool indexOnly);
    int saveLightSwatches(SwatchItem* only, bool indexOnly);
    int saveLightingStyleSwatches(SwatchItem* only, bool indexOnly);
    // Deletes the swatch's file; 0.
    int deleteMaterialSwatchFile(SwatchItem* swatch);
    int deleteObjectStyleSwatchFile(SwatchItem* swatch);
    int deleteLightSwatchFile(SwatchItem* swatch);
    // The index's names, then the kind's files the index does not name, in
    // folder order; 0.
    int listSwatchNames(const char* kindFolder, const char* indexName, const char* extension,
                        std::vector<std::string>& names);
    // Reads the library into its bin (see swatch_library.cpp); with count,
    // the placed swatches that were there before and the library did not
    // have. Lights go to the light-bin scene, the others to the current
    // scene. 0.
    int loadMaterialSwatches(int32_t* count, bool clear, bool match);
    int loadObjectStyleSwatches(int32_t* count, bool clear, bool match);
    int loadLightSwatches(int32_t* count, bool clear, bool match);
    int loadLightingStyleSwatches(int32_t* count, bool clear, bool match);
    // The start-up load of the libraries (without the match flag); when the
    // search for the current scene's missing images relinked one, the
    // libraries are saved again. 0.
    int loadSwatchLibraries(bool clear);
    // Under the busy cursor: the whole material library, then (when that
    // answered 0) the whole object-style library; the first failing answer.
    int saveMaterialAndStyleLibraries();
    // After a scene was opened: the swatches it brought that the libraries
    // lack are written into them and reported. Nothing while Shift is held. 0.
    int rescanSwatchLibraries();
    // The first material (object style) of the current scene whose name
    // without its dot suffix and whose settings equal the given one's.
    NamedObject* findEqualMaterial(NamedObject* material);
    NamedObject* findEqualObjectStyle(NamedObject* style);

    // Replaces the current scene's background map "defaultBGImageMap" (and
    // its image file); without a path there is none.
    void setBackgroundImage(const char* path, qvBitmap* thumbnail);
    ImageMap* backgroundImageMap();
    void markBackgroundImageMapInUse(const char* name);

    // Each value of -999999 or more is stored (outer window: -999 or more).
    void setOptionsWindowRect(int32_t x, int32_t y, int32_t w, int32_t h);
    void setAnimationWindowRect(int32_t x, int32_t y, int32_t w, int32_t h);
    void setOuterWindowRect(int32_t x, int32_t y, int32_t w, int32_t h);
    const int32_t* optionsWindowRect() const { return optionsWindowRect_; }

    int32_t untitledCount = 0;
    SceneX* currentScene = nullptr;      // owned
    SceneX* lightBinScene = nullptr;     // owned
    GLViewContext* viewContext = nullptr;  // owned
    uint8_t quiet = 0;  // no messages and no image prompts
    uint8_t windowsReset = 0;
    uint8_t outerRectRead = 0;
    uint8_t offscreenChecked = 0;
    // The editor's viewer is offline: the view's overlay marks it, and
    // objects added to an empty scene leave the camera as it is.
    uint8_t viewerOffline = 0;
    uint8_t showStyleNames = 0;
    int32_t objectStyleScroll = 0;
    int32_t materialScroll = 0;
    int32_t lightingScroll = 0;
    int32_t lightingStyleScroll = 0;
    uint8_t readingPrefs = 0;     // the Version key then speaks of the preferences file
    uint8_t rescanAfterRead = 0;  // set by the Version line of the file read
    uint8_t versionAccepted = 0;  // the file read began with a known Version line
    int32_t formatMajor = 4;      // scene format of the file being read
    int32_t formatMinor = 0;
    int32_t optionsWindowRect_[4] = {0, 0, 0, 0};
    int32_t animationWindowRect[4] = {0, 0, 0, 0};
    int32_t outerWindowRect[4] = {0, 0, 0, 0};

private:
    void registerKeys();
    // The scene read loop: the manager or the scene pushed on the stream
    // until its block ends; 0 or the failing result.
    int readCommands(SceneStream& stream, KeywordObject* pushed);
    // What closeScene does to a scene and its light-bin scene.
    void disposeScenes(SceneX* scene, SceneX* lightBin);
    // Names the current scene "Untitled" or "Untitled %d".
    void nameNewScene();
    void makeDefaultScene();
    // The scene's "defaultBGImageMap" and its image file go.
    static void deleteBackgroundImageMap(SceneX* scene);
    // Moves extruded objects of files older than format 4.
    void moveOldOrigins();
    // Offers to bring an attached editor window back on screen, then gives it
    // the stored place when asked to.
    void checkOffscreenWindow(qvWindow& window);
};

// The loader the scene's image-file check calls after a read: the image
// file's own path is the image asked for and the place the found path goes
// (LumoSceneManager::locateImage).
int locateImageFile(const char* fileName, PathString& path, qvBitmap** thumbnail);

// The Version lines a settings header may start with.
struct SceneVersionLine {
    const char* text;
    uint8_t rescan;       // the swatch libraries are rescanned after the read
    uint8_t accepted;
    int32_t fourByteThumbnails;
};
// The known line of that text, or null.
const SceneVersionLine* findSceneVersionLine(const char* text);
