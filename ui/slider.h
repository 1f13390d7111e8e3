#pragma once
// qvSlider: the toolkit's numeric slider: a caption, a horizontal track with
// a triangular thumb, and optionally one or two edit fields at its right end
// in which the value can be typed. It holds one value or a pair (two thumbs
// and an optional middle handle that drags both), maps values to positions
// linearly or logarithmically, snaps to a chosen value, and keeps soft limits
// and a largest distance between the two values. While it is dragged it
// notifies its parent (0) continuously or only at the release: continuously
// when exactly one of the realtimeSliders flag and the Shift key holds.
//
// Notifications (type 19, source id = the slider's id): -12345 when a press
// starts; 0 when the value changed by dragging; 1 or 2 passed on from the
// entry fields after typed input.

#include "ui/control.h"

class qvDC;
class qvEditField;

// The logarithmic mapping: offset a0, scale a1, the range's minimum and size,
// and the exponent k.
struct SliderMapping {
    double a0 = 0.0;
    double a1 = 1.0;
    double minimum = 0.0;
    double range = 0.0;
    double k = 1.0;
};

class qvSlider : public qvControl {
public:
    static constexpr double kNoGap = -10000.0;

    qvSlider(const char* caption, const qvRect& bounds, qvWindow* parent, int id, double minimum, double maximum,
             double value, int decimals, int labelMode, bool withFields, bool logarithmic, bool twoValues,
             bool valuesMayCross, int secondValue, bool rangeHandle);
    ~qvSlider() override;

    // The base behaviour, then the entry fields placed again with their texts.
    void setBounds(const qvRect& rect) override;
    void takeFocus(int arg) override;
    // Typed input: command events whose parameter is 1 or 2.
    bool onCommand(qvEvent& event) override;
    bool onPaint(qvEvent& event) override;
    bool onMouseDown(qvEvent& event) override;
    bool onMouseUp(qvEvent& event) override;
    bool onMouseMove(qvEvent& event) override;
    void resetFields() override;
    void disable() override;
    void enable() override;
    bool focusNext() override;
    bool focusPrevious() override;

    virtual double range();
    virtual void setTwoValues(bool on);
    virtual bool hasTwoValues();
    virtual void setMaxGap(double gap);
    virtual double maxGap();
    virtual void setValuesMayCross(bool on);
    virtual bool valuesMayCross();
    virtual double value();
    virtual void setValue(double x);
    virtual double secondValue();
    virtual void setSecondValue(double x);
    virtual void setLimitsEnabled(bool on);
    virtual void setLimits(double lower, double upper);
    virtual void setLowerLimit(double x);
    virtual void setUpperLimit(double x);
    virtual void setLogarithmic(bool on);
    virtual void setSnapValue(int n);
    virtual void setMinimum(double x);
    virtual void setMaximum(double x);
    virtual void setDecimals(int n);
    virtual void setRange(double minimum, double maximum, int decimals);
    virtual double minimum();
    virtual double maximum();
    virtual void drawTrack(qvDC& dc);
    virtual void drawThumb(qvDC& dc, int which);
    virtual void drawRangeHandle(qvDC& dc);
    // Geometry from the client rectangle; which is 1 for the first value,
    // 0 for the second.
    virtual int trackRight();
    virtual int trackLeft();
    virtual int trackY();
    virtual int trackLength();
    virtual int thumbLeft(int which);
    virtual int thumbRight(int which);
    virtual int thumbX(int which);
    virtual int thumbBottom();
    // The value at the thumb's position, stored in the value it names.
    virtual void valueFromPosition(int which);
    virtual void applyLimits();

    // Each field gets the text of its value.
    void updateFields();
    // The text of a value: with decimals, trailing zeros and point trimmed.
    void valueText(double x, bool trim, char* out, int size);

    qvEditField* firstField = nullptr;  // owned
    qvRect firstFieldRect;
    qvEditField* secondField = nullptr;  // owned
    qvRect secondFieldRect;
    double minimumValue = 0.0;
    double maximumValue = 0.0;
    double defaultValue = 0.0;
    double secondDefault = 0.0;
    bool hasLowerLimit = false;
    bool hasUpperLimit = false;
    double lowerLimit = 0.0;
    double upperLimit = 0.0;
    int labelMode = 0;   // 0 the caption; 1 caption and value above the track; other none
    int labelWidth = -1;  // measured by the first paint (or the first geometry asked before it)
    double firstValue = 0.0;
    double otherValue = 0.0;
    int firstThumbPosition = 0;
    int secondThumbPosition = 0;
    int lastPointerX = 0;
    int pressX = 0;
    bool moved = false;
    int firstGrabOffset = 0;
    int secondGrabOffset = 0;
    int decimals = 0;
    bool logarithmic = false;
    SliderMapping* mapping = nullptr;  // owned; present when logarithmic
    bool hasSnap = false;
    int snapValue = 0;
    bool twoValues = false;
    bool mayCross = false;
    double gap = kNoGap;
    bool rangeHandle = false;
    int dragMode = 0;  // 0 none, 1 first thumb, 2 second thumb, 3 both

private:
    void buildMapping();
    void makeFields();
    void deleteFields();
    int measureLabelWidth();
    // The pointer's x in the slider's own client coordinates.
    int localX(qvEvent& event);
    // The thumb's x for a value, before it is kept on the track.
    double positionOf(double v);
    double valueAt(int position);
    void keepRangeInside();
};
