// A shared object that lives in a bundle, loaded by the bundle tests with dlopen.
#include <typeinfo>

#include "Foundation/Bundle.h"

FOUNDATION_BUNDLE_IMAGE()

namespace {

// Defined out of line, so that its type information lives in this object.
class TestImageClass {
public:
    virtual ~TestImageClass();
};

TestImageClass::~TestImageClass() = default;

}  // namespace

extern "C" const Foundation::Bundle* testImageBundle() { return sFoundationBundleOfImage; }

extern "C" const std::type_info* testImageType() { return &typeid(TestImageClass); }
