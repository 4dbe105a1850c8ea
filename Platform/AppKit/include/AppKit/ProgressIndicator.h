// A progress bar.
#pragma once

#include "AppKit/View.h"

namespace AppKit {

// Holds the state of a progress bar as plain numbers and flags; drawing is left to whoever
// observes the view.
class ProgressIndicator : public View {
public:
    bool isIndeterminate() const { return mIndeterminate; }
    void setIndeterminate(bool indeterminate);
    double minValue() const { return mMin; }
    void setMinValue(double value);
    double maxValue() const { return mMax; }
    void setMaxValue(double value);
    double doubleValue() const { return mValue; }
    void setDoubleValue(double value);
    void incrementBy(double delta);
    bool isAnimating() const { return mAnimating; }
    void startAnimation(Foundation::Object* sender);
    void stopAnimation(Foundation::Object* sender);
    /// Adds "indeterminate", "minValue" and "maxValue".
    const PropertyTable& interfaceProperties() const override;

private:
    // A new bar is indeterminate, so code that wants to show a measured amount has to call
    // setIndeterminate(false).
    bool mIndeterminate = true;
    double mMin = 0;
    // With the default range of 0 to 100, a value of 25 lies a quarter of the way along.
    double mMax = 100;
    double mValue = 0;
    bool mAnimating = false;
};

}  // namespace AppKit
