/*
 * Animates a busy cursor by loading and setting one cursor resource per step, and can put the
 * arrow back.
 */
#include "ui/busy_cursor.h"

#include "platform/win/module_handle.h"
// The cursor is state of the window layer.
#include "platform/win/win_api.h"

namespace {

void showFrame(int32_t frame)
{
    SetCursor(LoadCursorA(ownModuleHandle(), MAKEINTRESOURCEA(frame)));
}

}  // namespace

BusyCursor::BusyCursor(bool show) : active(show), frame(kFirstFrame)
{
    if (show)
        showFrame(frame);
}

void BusyCursor::step(int32_t direction)
{
    if (!active) {
        active = true;
        // One past the end makes the wrap below pick the first frame, whatever the direction.
        frame = kLastFrame + 1;
    }
    // Between calls frame may stand one outside the range, at 208 or 217.
    if (frame > kLastFrame)
        frame = kFirstFrame;
    else if (frame < kFirstFrame)
        frame = kLastFrame;
    showFrame(frame);
    frame += direction >= 0 ? 1 : -1;
}

void restoreArrowCursor()
{
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
}
