// The progress bar's state.
#include "AppKit/ProgressIndicator.h"

namespace AppKit {

void ProgressIndicator::setIndeterminate(bool indeterminate) {
    if (mIndeterminate == indeterminate) return;
    mIndeterminate = indeterminate;
    didChange();
}

void ProgressIndicator::setMinValue(double value) {
    if (mMin == value) return;
    mMin = value;
    didChange();
}

void ProgressIndicator::setMaxValue(double value) {
    if (mMax == value) return;
    mMax = value;
    didChange();
}

void ProgressIndicator::setDoubleValue(double value) {
    if (mValue == value) return;
    mValue = value;
    didChange();
}

void ProgressIndicator::incrementBy(double delta) { setDoubleValue(mValue + delta); }

void ProgressIndicator::startAnimation(Foundation::Object* sender) {
    (void)sender;
    if (mAnimating) return;
    mAnimating = true;
    didChange();
}

void ProgressIndicator::stopAnimation(Foundation::Object* sender) {
    (void)sender;
    if (!mAnimating) return;
    mAnimating = false;
    didChange();
}

}  // namespace AppKit
