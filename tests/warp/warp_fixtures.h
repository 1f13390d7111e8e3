/*
 * Writes a fixed value into the fields of a caller's WarpUnit, in place, for tests that send a
 * unit through a file and look at what comes back. The three warp slots are filled by one loop
 * whose values are offset by slot. A field added to the unit needs a line here too, or a round
 * trip can't show its loss.
 */
#pragma once
// A unit with every keyword field away from its default, each to a value of
// its own, so that two fields mixed up on the way through a file show.

#include <cstring>

#include "warp/warp_unit.h"

inline void changeEveryField(WarpUnit& u)
{
    u.CullFront = 1;
    u.CullBack = 1;
    u.UseRippleControls = 1;
    u.NumWaves = 7;
    u.FadeWaves = 2;
    u.ClipLinesWithAlpha = 1;
    u.LinesOverlaySurfaces = 0;
    u.LinesAreGlassy = 0;
    u.FillsAreGlassy = 0;
    // Fractions such as 640.5 and 9000.125 are exact in binary, so rounding can't blur a
    // comparison.
    u.SpherifyCustomWidth = 640.5;
    u.SpherifyCustomHeight = 480.25;
    u.ZClipNear = 1.5;
    u.ZClipFar = 9000.125;
    // The preset test expects load to leave this field alone, so the value must differ from the 2
    // it puts in the receiving unit.
    u.NumMotionBlurPasses = 11;
    u.UseBackAlpha = 1;
    // Four bytes take the three letters and the terminating zero.
    std::memcpy(u.RotOrder, "zxy", 4);
    u.TransCenter = Vec3(1, 2, 3);
    u.TransPos = Vec3(4, 5, 6);
    u.TransRot = Vec3(7, 8, 9);
    u.TransScale = Vec3(10, 11, 12);
    u.SizeLeft = 13;
    u.SizeRight = 14;
    u.SizeTop = 15;
    u.SizeBottom = 16;
    u.DraftGeometryDivisions = 5;
    u.BestGeometryDivisions = 8;
    u.LinesVisible = kLinesV;
    u.LineLayout = kLayoutTriangle;
    u.LineWidth = Vec2(17, 18);
    u.LineSpacing = Vec2(19, 20);
    u.LineCenter = Vec2(21, 22);
    u.LinePhaseShift = Vec2(23, 24);
    u.LineRotation = 25;
    u.RenderingStyle = kRenderFilledHiddenLine;
    u.RenderingShading = kShadingShaded;
    u.LineUColor = ColorRGBA(0.125f, 0.25f, 0.375f, 0.5f);
    u.LineVColor = ColorRGBA(0.5f, 0.625f, 0.75f, 0.875f);
    u.FillColor = ColorRGBA(0.0625f, 0.1875f, 0.3125f, 0.4375f);
    u.Reflectivity = 26;
    u.SpecularSharpness = 27;
    u.SpecularBrightness = 28;
    u.Displacement = 29;
    u.DisplacementOffset = 30;
    u.DisplacementSmoothness = 31;
    u.DisplacementChannel = kChannelA;
    u.DisplacementRemovePixels = 1;
    u.DisplacementRemoveTolerance = 32;
    u.GlobLoc = kGlobal;
    for (int i = 0; i < 3; ++i) {
        WarpInstance& w = u.warps[i];
        // b is 100, 200, 300, so the first slot's Amount is 101 and the last slot's Rotation 310;
        // no number repeats between slots.
        double b = 100.0 * (i + 1);
        w.Style = kTaper + i;
        w.Axis = i == 1 ? kAxisZ : kAxisX;
        w.Amount = b + 1;
        w.Limits = b + 2;
        w.Smoothing = b + 3;
        w.WaveLength = b + 4;
        w.Propagation = b + 5;
        w.Center = Vec3(b + 6, b + 7, b + 8);
        w.Direction = b + 9;
        w.Rotation = b + 10;
    }
    u.UseCompCamera = 1;
    u.UseCompLights = 1;
    u.ShowLights = 1;
    u.CameraMode = kCameraLookAt;
    u.CameraLens = 33;
    u.CameraTumbleLR = 34;
    u.CameraTumbleUD = 35;
    u.CameraDistance = 36;
    u.CameraTarget = Vec3(37, 38, 39);
    u.CameraEye = Vec3(40, 41, 42);
    u.CameraRoll = 43;
    u.Light1Color = ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f);
    u.Light1Intensity = 44;
    u.Light1Direction = 45;
    u.Light1Elevation = 46;
    u.Light2Color = ColorRGBA(1.0f, 0.75f, 0.5f, 0.25f);
    u.Light2Intensity = 47;
    u.Light2Direction = 48;
    u.Light2Elevation = 49;
}
