// The progress bar's state.
#include "AppKit/ProgressIndicator.h"

namespace AppKit {

void ProgressIndicator::setIndeterminate(bool indeterminate) { changeAndNotify(mIndeterminate, indeterminate); }

void ProgressIndicator::setMinValue(double value) { changeAndNotify(mMin, value); }

void ProgressIndicator::setMaxValue(double value) { changeAndNotify(mMax, value); }

// The value is passed on as given; mMin and mMax play no part here.
void ProgressIndicator::setDoubleValue(double value) { changeAndNotify(mValue, value); }

// Goes through setDoubleValue, so a step is handled just like a value set directly, and a negative
// delta moves back.
void ProgressIndicator::incrementBy(double delta) { setDoubleValue(mValue + delta); }

void ProgressIndicator::startAnimation(Foundation::Object* sender) {
    (void)sender;
    changeAndNotify(mAnimating, true);
}

void ProgressIndicator::stopAnimation(Foundation::Object* sender) {
    (void)sender;
    changeAndNotify(mAnimating, false);
}

// The View table is named explicitly because a plain virtual call would come back to this method.
// A lookup tries these three names first and then falls back to View's, such as "hidden". The
// handlers cast without a check, so the table may be applied only to a ProgressIndicator.
const PropertyTable& ProgressIndicator::interfaceProperties() const {
    static const PropertyTable table(&View::interfaceProperties(), {
        {"indeterminate",
         [](Foundation::Object& o, const PropertyValue& v) {
             static_cast<ProgressIndicator&>(o).setIndeterminate(v.boolean());
         }},
        {"minValue",
         [](Foundation::Object& o, const PropertyValue& v) {
             static_cast<ProgressIndicator&>(o).setMinValue(v.number());
         }},
        {"maxValue",
         [](Foundation::Object& o, const PropertyValue& v) {
             static_cast<ProgressIndicator&>(o).setMaxValue(v.number());
         }},
    });
    return table;
}

}  // namespace AppKit
