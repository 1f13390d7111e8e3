#pragma once
// The process-wide settings of the model import and export commands
// (ObjectSelection::importModelFile and ObjectSelection::exportObjects).

#include <cstdint>

struct ModelImportSettings {
    bool centreAfterImport = true;
    double importScale = 1.0;
};

// Kept from one export to the next.
struct ModelExportOptions {
    int32_t fileType = 0;  // a model format index, from the last chosen path
    int32_t objectSet = 0;  // 0 all 3D objects, 1 the selected ones, 2 the enabled ones
    int32_t quality = 0;    // 0 "Final", 1 "Preview"
    bool bakeTransforms = true;
    double scale = 1.0;
};

ModelImportSettings& modelImportSettings();
ModelExportOptions& modelExportOptions();
