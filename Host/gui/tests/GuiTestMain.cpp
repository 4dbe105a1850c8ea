// GuiTests' entry point: GoogleTest inside a QApplication, offscreen unless a platform is named.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QSettings>
#include <QTemporaryDir>

// Now and then, depending on timing, Qt leaves one of its own objects unfreed at exit; LeakSanitizer
// then reports an allocation made inside QtCore with no frame of ours. Allocations traced to QtCore
// are not reported; what the tests and the mirror widgets allocate themselves still is.
extern "C" const char* __lsan_default_suppressions() { return "leak:libQt6Core.so.6\n"; }

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // What the dialogs remember stays out of the user's own configuration.
    const QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    // Objects Qt deleted later would otherwise outlive the application unfreed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}
