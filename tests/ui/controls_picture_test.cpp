// One picture of every control in each of its looks, for a person to check.
#include "ui/button.h"
#include "ui/caption.h"
#include "ui/check_box.h"
#include "ui/color.h"
#include "ui/edit_field.h"
#include "ui/menu_list.h"
#include "ui/slider.h"

#include "tests/ui/toolkit_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The looks, one row of the picture each. kLookCount is both the number of rows and the size of
// kLookNames, so a new look goes before it and needs its name at the same position.
enum Look { kNormal, kHover, kPressed, kDisabled, kChecked, kLookCount };
const char* const kLookNames[kLookCount] = {"normal", "hover", "pressed", "disabled", "checked"};

// Puts a control into a look by its own state fields.
void setLook(qvControl& c, Look look)
{
    // Pressed sets both flags, like a button held down over the control. Checked sets nothing
    // here, because each control keeps that state in its own way; the test handles it.
    c.insideFlag = look == kHover || look == kPressed;
    c.mouseIsDown = look == kPressed;
    if (look == kDisabled)
        c.disable();
}

// Builds five rows, one for each look, with the same ten controls and a caption naming the look,
// then paints them together and saves a PNG. States are written straight into the controls and no
// input is scripted. The test fails only if the window cannot be made or the picture cannot be
// saved; the looks themselves are not compared.
TEST(ControlsPicture, EveryControlInEachLook)
{
    resetWindowLayer();
    qvWindow top(qvRect(0, 0, 640, 330), nullptr, "Controls", true, true, false, false);
    ASSERT_EQ(top.create(), 0u);
    // Flat colours, so a wrongly chosen picture stands out. The order is normal, hover, selected,
    // pressed, disabled; the code below picks them by index.
    int pictures[] = {solidBitmapResource(31101, 24, 24, RGB(70, 110, 200)),
                      solidBitmapResource(31102, 24, 24, RGB(110, 170, 240)),
                      solidBitmapResource(31103, 24, 24, RGB(230, 150, 40)),
                      solidBitmapResource(31104, 24, 24, RGB(40, 60, 120)),
                      solidBitmapResource(31105, 24, 24, RGB(170, 170, 170))};
    // Its address goes to the tinted buttons and the fills. Declared before kept, it is destroyed
    // after them, even when a failed assertion leaves the test early.
    qvColor tan(0xF000, 0xD800, 0xA800, 0);
    // Keeps every row alive until the snapshot; a control destroyed at the end of its loop pass
    // would be missing from the picture.
    std::vector<std::unique_ptr<qvWindow>> kept;
    for (int look = 0; look < kLookCount; ++look) {
        Look l = Look(look);
        // Rows are 62 apart and start at 10, so the last begins at 258 and its lowest control ends
        // at 312, within the 330 of the window.
        int y = 10 + 62 * look;
        kept.push_back(std::make_unique<qvCaption>(qvRect(6, y + 4, 70, y + 24), &top, kLookNames[look], 1, 0,
                                                   nullptr, false, 0, 0));
        auto button = std::make_unique<qvButton>(qvRect(76, y, 156, y + 24), &top, "Render", 1, 0, nullptr);
        auto tinted = std::make_unique<qvButton>(qvRect(76, y + 30, 156, y + 54), &top, "Tinted", 2, 0, &tan);
        auto picture = std::make_unique<qvPictureButton>(qvRect(166, y, 190, y + 24), &top, 3, false);
        picture->setNormalPicture(pictures[0]);
        picture->setHoverPicture(pictures[1]);
        picture->setSelectedPicture(pictures[2]);
        picture->setPressedPicture(pictures[3]);
        picture->setDisabledPicture(pictures[4]);
        auto toggle = std::make_unique<qvToggleButton>(qvRect(166, y + 30, 190, y + 54), &top, 4);
        toggle->setPicture0(pictures[0]);
        toggle->setPicture1(pictures[2]);
        toggle->setPicture2(pictures[3]);
        toggle->setDisabledPicture(pictures[4]);
        auto box = std::make_unique<qvCheckBox>(qvRect(200, y, 300, y + 20), &top, "Cull backs", 5, true, false,
                                                nullptr);
        auto radio = std::make_unique<qvCheckBox>(qvRect(200, y + 28, 300, y + 48), &top, "Wave", 6, true, true,
                                                  nullptr);
        auto list = std::make_unique<qvMenuList>(qvRect(310, y, 420, y + 20), &top, 7, false, false, false, nullptr,
                                                 false);
        list->addItem("Style: Bevel", 1);
        list->addItem("Round", 2);
        list->setCurrentIndex(0);
        auto slider = std::make_unique<qvSlider>("Depth", qvRect(430, y, 630, y + 26), &top, 8, 0, 100, 30, 0, 0,
                                                 true, false, false, false, 0, false);
        auto field = std::make_unique<qvEditField>(qvRect(310, y + 30, 420, y + 50), &top, 9, false, false, false,
                                                   false, 0, 0, 0, true, false);
        field->setText("Untitled");
        auto fill = std::make_unique<qvFill>(qvRect(430, y + 32, 470, y + 52), &top, &tan, look % 2);
        for (qvControl* c : std::initializer_list<qvControl*>{button.get(), tinted.get(), picture.get(), toggle.get(),
                                                              box.get(), radio.get(), list.get(), slider.get()})
            setLook(*c, l);
        if (l == kDisabled)
            field->disable();
        // The plain buttons and the slider have no checked state set here, so their last row
        // repeats the normal look. The list shows its focused look with the blink on instead.
        if (l == kChecked) {
            picture->select();
            toggle->setState(1);
            box->check();
            radio->check();
            list->focused = true;
            list->blinkPhase = true;
        }
        // setLook does not know the slider's drag state, so it is added here.
        if (l == kPressed)
            slider->dragMode = 1;
        // Writing the fields directly repaints nothing, so a redraw is asked for by hand.
        for (qvWindow* w : std::initializer_list<qvWindow*>{button.get(), tinted.get(), picture.get(), toggle.get(),
                                                            box.get(), radio.get(), list.get(), slider.get(),
                                                            field.get(), fill.get()})
            w->invalidate();
        // Ownership moves only now, because the lists above still needed the local pointers.
        kept.push_back(std::move(button));
        kept.push_back(std::move(tinted));
        kept.push_back(std::move(picture));
        kept.push_back(std::move(toggle));
        kept.push_back(std::move(box));
        kept.push_back(std::move(radio));
        kept.push_back(std::move(list));
        kept.push_back(std::move(slider));
        kept.push_back(std::move(field));
        kept.push_back(std::move(fill));
    }
    // Delivers the paint requests of all rows; the snapshot must come after it.
    runPending();
    std::string path = std::string(TEST_OUTPUT_DIR) + "/controls_states.png";
    ASSERT_TRUE(snapshotWindowPng(top.handle(), path.c_str()));
    // Destroys the controls while their parent window still exists.
    kept.clear();
    resetWindowLayer();
}

}  // namespace
