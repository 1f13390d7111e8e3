#pragma once
// The effect host's records, callbacks and suites as the engine, the effects
// and the command-line host see them, declared here with our own layout and
// values (no binary compatibility with any other host is intended).
//
// Implemented:
//   Codes: the command codes, the error codes, the out-flags, parameter
//     types, parameter flags, user-interface flags and change flags.
//   Records: the in-data record with its interaction callbacks (parameter
//     check-out and check-in, add-parameter, progress, abort) and utility
//     callbacks (memory handles, ANSI sprintf and strcpy, platform data), the
//     out-data record, parameter definitions, host frames (8-bit alpha, red,
//     green, blue; rows top-down, `rowbytes` apart), the changed-parameter
//     extra record and the plug-in's property record.
//   Suites: the basic suite that hands out suites by name and version, and
//     the seven suites the effects call, with exactly the calls they make.
//   `currentInData` and the engine-side wrappers over its memory callbacks.
// Left out on purpose: every record, call and flag the effects never use.
//
// Memory handles: a handle is an opaque reference to a host block. Locks nest
// (each lock needs its own unlock); the pointer a lock returns stays valid
// until the handle is unlocked, resized or disposed of. A locked handle cannot
// be resized.
//
// Time: a time is a count of `time_scale` units per second.

#include <cstddef>
#include <cstdint>

#include "platform/host/four_cc.h"

typedef int32_t PF_Err;

enum {
    PF_Err_NONE = 0,
    PF_Err_OUT_OF_MEMORY = 4,
    PF_Err_INTERNAL_STRUCT_DAMAGED = 512,
    PF_Err_BAD_CALLBACK_PARAM = 516,
    PF_Interrupt_CANCEL = 517,
};

typedef int32_t PF_Cmd;

enum {
    PF_Cmd_ABOUT = 0,
    PF_Cmd_GLOBAL_SETUP = 1,
    PF_Cmd_UNUSED_0 = 2,
    PF_Cmd_GLOBAL_SETDOWN = 3,
    PF_Cmd_PARAMS_SETUP = 4,
    PF_Cmd_SEQUENCE_SETUP = 5,
    PF_Cmd_SEQUENCE_RESETUP = 6,
    PF_Cmd_SEQUENCE_FLATTEN = 7,
    PF_Cmd_SEQUENCE_SETDOWN = 8,
    PF_Cmd_DO_DIALOG = 9,
    PF_Cmd_FRAME_SETUP = 10,
    PF_Cmd_RENDER = 11,
    PF_Cmd_FRAME_SETDOWN = 12,
    PF_Cmd_USER_CHANGED_PARAM = 13,
    PF_Cmd_UPDATE_PARAMS_UI = 14,
};

// out_data out_flags.
enum : int32_t {
    PF_OutFlag_KEEP_RESOURCE_OPEN = 0x00000001,
    PF_OutFlag_NON_PARAM_VARY = 0x00000004,
    PF_OutFlag_SEQUENCE_DATA_NEEDS_FLATTENING = 0x00000010,
    PF_OutFlag_I_DO_DIALOG = 0x00000020,
    PF_OutFlag_DISPLAY_ERROR_MESSAGE = 0x00000100,
    PF_OutFlag_REFRESH_UI = 0x00020000,
    PF_OutFlag_FORCE_RERENDER = 0x00400000,
    PF_OutFlag_SEND_UPDATE_PARAMS_UI = 0x04000000,
};

// out_data out_flags2.
enum : int32_t {
    PF_OutFlag2_SUPPORTS_QUERY_DYNAMIC_FLAGS = 0x00000001,
    PF_OutFlag2_I_USE_3D_CAMERA = 0x00000002,
    PF_OutFlag2_I_USE_3D_LIGHTS = 0x00000004,
    PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG = 0x00000008,
};

typedef int32_t PF_ParamType;

enum {
    PF_Param_LAYER = 0,
    PF_Param_FIX_SLIDER = 1,
    PF_Param_CHECKBOX = 2,
    PF_Param_COLOR = 3,
    PF_Param_POPUP = 4,
    PF_Param_GROUP_START = 5,
    PF_Param_GROUP_END = 6,
    PF_Param_FLOAT_SLIDER = 7,
};

// PF_ParamDef flags.
enum : int32_t {
    PF_ParamFlag_COLLAPSE_TWIRLY = 0x00000001,
    PF_ParamFlag_START_COLLAPSED = PF_ParamFlag_COLLAPSE_TWIRLY,  // the same bit on a group start
    PF_ParamFlag_CANNOT_TIME_VARY = 0x00000002,
    PF_ParamFlag_SUPERVISE = 0x00000004,  // the host reports every change with PF_Cmd_USER_CHANGED_PARAM
};

// PF_ParamDef ui_flags.
enum : int32_t {
    PF_PUI_NO_ECW_UI = 0x00000008,  // not shown in the effect-controls window
    PF_PUI_DISABLED = 0x00000020,
};

// PF_ParamDef change_flags.
enum : int32_t {
    PF_ChangeFlag_CHANGED_VALUE = 0x00000001,
};

enum {
    PF_Quality_LO = 0,  // draft
    PF_Quality_HI = 1,
};

typedef int32_t PF_Fixed;  // 16.16 fixed point

struct PF_RationalScale {
    int32_t num;
    uint32_t den;
};

struct PF_Pixel {
    uint8_t alpha;
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

// A host frame or layer. No layer: data null, width and height 0.
struct PF_LayerDef {
    PF_Pixel* data;
    int32_t rowbytes;  // a multiple of 4, at least 4 x width
    int32_t width;
    int32_t height;
};

// Fixed-point slider: every value in 16.16.
struct PF_SliderDef {
    PF_Fixed value;
    PF_Fixed valid_min, valid_max;
    PF_Fixed slider_min, slider_max;
    PF_Fixed default_value;
    int16_t precision;  // digits after the point
    int16_t display_flags;
};

struct PF_FloatSliderDef {
    double value;
    double phase;
    const char* value_desc;  // shown after the value, or null
    double valid_min, valid_max;
    double slider_min, slider_max;
    double default_value;
    int16_t precision;
    int16_t display_flags;
    float curve_tolerance;
};

// Values are 1-based entries of names, which holds them separated by '|'.
struct PF_PopupDef {
    int32_t value;
    int16_t num_choices;
    int16_t default_value;
    const char* names;
};

struct PF_CheckBoxDef {
    int32_t value;
    int32_t default_value;
    const char* label;  // the text beside the box
};

struct PF_ColorDef {
    PF_Pixel value;
    PF_Pixel default_value;
};

enum { PF_MAX_PARAM_NAME_LEN = 31 };

struct PF_ParamDef {
    PF_ParamType param_type;
    int32_t id;  // the host keeps values in projects under this id
    char name[PF_MAX_PARAM_NAME_LEN + 1];
    int32_t flags;
    int32_t ui_flags;
    int32_t change_flags;
    union {
        PF_LayerDef layer;
        PF_SliderDef slider;
        PF_FloatSliderDef float_slider;
        PF_PopupDef popup;
        PF_CheckBoxDef checkbox;
        PF_ColorDef color;
    } u;
};

// The command-specific extra record of PF_Cmd_USER_CHANGED_PARAM.
struct PF_UserChangedParamExtra {
    int32_t param_index;
};

// A host memory handle; the host alone knows what it points to.
struct PF_HandleBlock;
typedef PF_HandleBlock* PF_Handle;
typedef size_t PF_HandleSize;

// The host's record of the effect instance a command is for.
struct PF_ProgressInfo;
typedef PF_ProgressInfo* PF_ProgPtr;

typedef int32_t PF_PlatDataID;

enum {
    // The full path of the plug-in file, written into a buffer of at least
    // PF_PLUGIN_PATH_SIZE characters (NUL-terminated, cut to fit).
    PF_PlatData_EXE_FILE_PATH = 1,
};

enum { PF_PLUGIN_PATH_SIZE = 256 };

struct PF_InteractCallbacks {
    // The parameter's value at a time; layers at the downsampled size. Valid
    // until checked in. No layer chosen: success with data null and size 0.
    PF_Err (*checkout_param)(PF_ProgPtr effect_ref, int32_t index, int32_t what_time, int32_t time_step,
                             uint32_t time_scale, PF_ParamDef* param);
    PF_Err (*checkin_param)(PF_ProgPtr effect_ref, PF_ParamDef* param);
    // Parameter set-up only; index -1 takes the next index. The host copies
    // the definition and every string it points to.
    PF_Err (*add_param)(PF_ProgPtr effect_ref, int32_t index, const PF_ParamDef* def);
    // Non-zero: stop.
    PF_Err (*abort)(PF_ProgPtr effect_ref);
    PF_Err (*progress)(PF_ProgPtr effect_ref, int32_t done, int32_t total);
};

// The host's ANSI string services (sprintf writes without a bound, as the C one).
struct PF_ANSICallbacks {
    int (*sprintf)(char* buffer, const char* format, ...);
    char* (*strcpy)(char* destination, const char* source);
};

struct PF_UtilCallbacks {
    // A new handle of size bytes (zeroed), or null when it cannot be had.
    PF_Handle (*host_new_handle)(PF_HandleSize size);
    // The handle's bytes; counts one lock. Null for a bad handle.
    void* (*host_lock_handle)(PF_Handle handle);
    // Releases one lock.
    void (*host_unlock_handle)(PF_Handle handle);
    void (*host_dispose_handle)(PF_Handle handle);
    PF_HandleSize (*host_get_handle_size)(PF_Handle handle);
    // Keeps the contents up to the smaller size; the block may move.
    PF_Err (*host_resize_handle)(PF_HandleSize new_size, PF_Handle* handle);
    PF_Err (*get_platform_data)(PF_ProgPtr effect_ref, PF_PlatDataID which, void* data);
    PF_ANSICallbacks ansi;
};

struct PF_SpecVersion {
    int16_t major;
    int16_t minor;
};

struct SPBasicSuite;

struct PF_InData {
    PF_InteractCallbacks inter;
    PF_UtilCallbacks* utils;
    PF_ProgPtr effect_ref;
    int32_t quality;  // PF_Quality_LO or PF_Quality_HI
    PF_SpecVersion version;
    int32_t appl_id;  // four characters, first in the high byte
    int32_t num_params;
    int32_t current_time;
    int32_t time_step;  // one frame
    int32_t total_time;
    uint32_t time_scale;
    int32_t width, height;  // the input layer at full size
    PF_RationalScale downsample_x, downsample_y;
    PF_RationalScale pixel_aspect_ratio;
    PF_Fixed shutter_angle;  // 1.0 = the whole frame
    PF_Fixed shutter_phase;
    PF_Handle sequence_data;
    SPBasicSuite* pica_basicP;
};

struct PF_OutData {
    uint32_t my_version;
    int32_t num_params;
    PF_Handle sequence_data;
    int32_t out_flags;
    int32_t out_flags2;
    char return_msg[256];
};

// The plug-in's only entry.
typedef PF_Err (*PF_EffectEntry)(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                                 PF_LayerDef* output, void* extra);

// The record each plug-in file exports under PF_PROPERTIES_SYMBOL.
struct PF_PluginProperties {
    const char* entry_point;  // the name of the exported entry
    const char* name;
    const char* category;
    const char* match_name;  // what projects store to find the effect again
    uint32_t version;
    int32_t out_flags;
    int32_t out_flags2;
};

#define PF_PROPERTIES_SYMBOL "pluginProperties"

// ---- suites ----

typedef int32_t SPErr;

enum { kSPNoError = 0, kSPSuiteNotFoundError = 0x53214e46 };

struct SPBasicSuite {
    // The suite of that name and version, counted once per acquisition.
    SPErr (*AcquireSuite)(const char* name, int32_t version, const void** suite);
    SPErr (*ReleaseSuite)(const char* name, int32_t version);
};

typedef int32_t AEGP_PluginID;
typedef void* AEGP_GlobalRefcon;
typedef int32_t AEGP_LayerIDVal;

struct AEGP_LayerRec;
typedef AEGP_LayerRec* AEGP_LayerH;
struct AEGP_CompRec;
typedef AEGP_CompRec* AEGP_CompH;
struct AEGP_EffectRec;
typedef AEGP_EffectRec* AEGP_EffectRefH;
struct AEGP_StreamRec;
typedef AEGP_StreamRec* AEGP_StreamRefH;

struct A_Time {
    int32_t value;
    uint32_t scale;
};

// Row vectors; the translation is the last row.
struct A_Matrix4 {
    double mat[4][4];
};

typedef int32_t AEGP_LTimeMode;
enum { AEGP_LTimeMode_LayerTime = 0, AEGP_LTimeMode_CompTime = 1 };

typedef int32_t AEGP_ObjectType;
enum { AEGP_ObjectType_AV = 0, AEGP_ObjectType_LIGHT = 1, AEGP_ObjectType_CAMERA = 2 };

typedef int32_t AEGP_LightType;
enum { AEGP_LightType_PARALLEL = 0, AEGP_LightType_SPOT = 1, AEGP_LightType_POINT = 2, AEGP_LightType_AMBIENT = 3 };

// Layer streams by number.
typedef int32_t AEGP_LayerStream;
enum {
    AEGP_LayerStream_ANCHORPOINT = 0,
    AEGP_LayerStream_ZOOM = 11,
    AEGP_LayerStream_INTENSITY = 16,
    AEGP_LayerStream_COLOR = 17,
    AEGP_LayerStream_CONE_ANGLE = 18,
    AEGP_LayerStream_CONE_FEATHER = 19,
    AEGP_LayerStream_SHADOW_DARKNESS = 20,
    AEGP_LayerStream_SHADOW_DIFFUSION = 21,
    AEGP_LayerStream_CASTS_SHADOWS = 28,
};

typedef int32_t AEGP_StreamType;
enum {
    AEGP_StreamType_NO_DATA = 0,
    AEGP_StreamType_THREE_D = 1,
    AEGP_StreamType_TWO_D = 2,
    AEGP_StreamType_ONE_D = 3,
    AEGP_StreamType_COLOR = 4,
    AEGP_StreamType_LAYER_ID = 5,
};

struct AEGP_ThreeDVal {
    double x, y, z;
};

struct AEGP_ColorVal {
    double alpha, red, green, blue;
};

union AEGP_StreamVal {
    AEGP_ThreeDVal three_d;
    double one_d;
    AEGP_ColorVal color;
    AEGP_LayerIDVal layer_id;
};

struct AEGP_StreamValue {
    AEGP_StreamRefH streamH;
    AEGP_StreamVal val;
};

#define kAEGPUtilitySuite "AEGP Utility Suite"
#define kAEGPUtilitySuiteVersion 3
#define kAEGPPFInterfaceSuite "AEGP PF Interface Suite"
#define kAEGPPFInterfaceSuiteVersion 1
#define kAEGPLayerSuite "AEGP Layer Suite"
#define kAEGPLayerSuiteVersion 5
#define kAEGPStreamSuite "AEGP Stream Suite"
#define kAEGPStreamSuiteVersion 4
#define kAEGPEffectSuite "AEGP Effect Suite"
#define kAEGPEffectSuiteVersion 1
#define kAEGPLightSuite "AEGP Light Suite"
#define kAEGPLightSuiteVersion 1
#define kPFParamUtilsSuite "PF Param Utils Suite"
#define kPFParamUtilsSuiteVersion 1

struct AEGP_UtilitySuite3 {
    PF_Err (*AEGP_RegisterWithAEGP)(AEGP_GlobalRefcon global_refcon, const char* plugin_name,
                                    AEGP_PluginID* plugin_id);
};

struct AEGP_PFInterfaceSuite1 {
    PF_Err (*AEGP_GetEffectLayer)(PF_ProgPtr effect_ref, AEGP_LayerH* layer);
    PF_Err (*AEGP_GetNewEffectForEffect)(AEGP_PluginID plugin_id, PF_ProgPtr effect_ref, AEGP_EffectRefH* effect);
    PF_Err (*AEGP_ConvertEffectToCompTime)(PF_ProgPtr effect_ref, int32_t what_time, uint32_t time_scale,
                                           A_Time* comp_time);
    // No camera layer: success and a null layer.
    PF_Err (*AEGP_GetEffectCamera)(PF_ProgPtr effect_ref, const A_Time* comp_time, AEGP_LayerH* camera_layer);
    PF_Err (*AEGP_GetEffectCameraMatrix)(PF_ProgPtr effect_ref, const A_Time* comp_time, A_Matrix4* camera_matrix,
                                         double* distance_to_image_plane, int16_t* image_plane_width,
                                         int16_t* image_plane_height);
};

struct AEGP_LayerSuite5 {
    PF_Err (*AEGP_GetCompNumLayers)(AEGP_CompH comp, int32_t* count);
    PF_Err (*AEGP_GetCompLayerByIndex)(AEGP_CompH comp, int32_t index, AEGP_LayerH* layer);
    PF_Err (*AEGP_GetLayerParentComp)(AEGP_LayerH layer, AEGP_CompH* comp);
    PF_Err (*AEGP_GetLayerID)(AEGP_LayerH layer, AEGP_LayerIDVal* id);
    PF_Err (*AEGP_GetLayerObjectType)(AEGP_LayerH layer, AEGP_ObjectType* type);
    PF_Err (*AEGP_IsVideoActive)(AEGP_LayerH layer, AEGP_LTimeMode mode, const A_Time* time, bool* active);
    PF_Err (*AEGP_GetLayerToWorldXform)(AEGP_LayerH layer, const A_Time* comp_time, A_Matrix4* transform);
};

struct AEGP_StreamSuite4 {
    PF_Err (*AEGP_GetNewEffectStreamByIndex)(AEGP_PluginID plugin_id, AEGP_EffectRefH effect, int32_t param_index,
                                             AEGP_StreamRefH* stream);
    PF_Err (*AEGP_GetNewStreamValue)(AEGP_PluginID plugin_id, AEGP_StreamRefH stream, AEGP_LTimeMode mode,
                                     const A_Time* time, bool pre_expression, AEGP_StreamValue* value);
    PF_Err (*AEGP_DisposeStreamValue)(AEGP_StreamValue* value);
    PF_Err (*AEGP_DisposeStream)(AEGP_StreamRefH stream);
    PF_Err (*AEGP_GetLayerStreamValue)(AEGP_LayerH layer, AEGP_LayerStream which, AEGP_LTimeMode mode,
                                       const A_Time* time, bool pre_expression, AEGP_StreamVal* value,
                                       AEGP_StreamType* type);
};

struct AEGP_EffectSuite1 {
    PF_Err (*AEGP_DisposeEffect)(AEGP_EffectRefH effect);
};

struct AEGP_LightSuite1 {
    PF_Err (*AEGP_GetLightType)(AEGP_LayerH light_layer, AEGP_LightType* type);
};

struct PF_ParamUtilsSuite1 {
    // Shows a parameter's new flags and ui_flags (its value is not taken).
    PF_Err (*PF_UpdateParamUI)(PF_ProgPtr effect_ref, int32_t index, const PF_ParamDef* param);
};

// ---- the engine's side ----

// The in-data record of the host command being served, or the last one
// served: every host callback of the engine goes through it. Null before the
// first command.
extern PF_InData* currentInData;

// Four characters as an application id ("FXTC" has 'F' in the high byte).
constexpr int32_t fourCharCode(const char (&text)[5])
{
    return int32_t(fourCC(text));
}

// Engine-side wrappers over the callbacks of `currentInData`. Without a
// record (or for a bad handle) they fail instead of crashing: null, 0 or a
// non-zero error, and nothing done.
PF_Handle hostNewHandle(PF_HandleSize size);
void* hostLockHandle(PF_Handle handle);
void hostUnlockHandle(PF_Handle handle);
PF_HandleSize hostHandleSize(PF_Handle handle);
PF_Err hostResizeHandle(PF_HandleSize newSize, PF_Handle* handle);
void hostDisposeHandle(PF_Handle handle);
// The plug-in file's full path into buffer (bufferSize characters with the
// NUL, cut to fit); kind is the platform-data id. 0, or non-zero with an
// empty buffer when the host cannot tell.
PF_Err hostPluginFilePath(PF_PlatDataID kind, char* buffer, size_t bufferSize);
