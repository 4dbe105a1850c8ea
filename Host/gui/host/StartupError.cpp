// The start-up error box: the host's words above the error itself.
#include "host/StartupError.h"

#include <unistd.h>

#include <QMessageBox>

#include "host/HostTexts.h"
#include "host/Screenshot.h"

namespace GuiHost {

bool startupErrorsAreShown(bool screenshot) {
    if (::isatty(STDERR_FILENO) == 1) return false;
    if (screenshot) return true;
    // Qt's offscreen and minimal platforms show nobody a box, which would wait for ever; without a
    // display Qt could not start at all, and would end the program before the message.
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (platform.startsWith(QLatin1String("offscreen")) || platform.startsWith(QLatin1String("minimal"))) return false;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

bool showStartupError(const QString& message, const QString& screenshot) {
    const QString text = hostText("NotOpenedKey") + QStringLiteral("\n\n") + message;
    QMessageBox box(QMessageBox::Critical, hostText("WindowTitleKey"), text, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("startupError"));
    // Plain text: messages name paths, which may hold anything.
    box.setTextFormat(Qt::PlainText);
    if (!screenshot.isEmpty()) return saveScreenshot(box, screenshot, text);
    box.exec();
    return true;
}

}  // namespace GuiHost
