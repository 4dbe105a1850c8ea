// Errors that keep the dialog from opening, shown where a user started from a desktop menu looks.
#pragma once

#include <QString>

namespace GuiHost {

/// Whether an error before the dialog opens is shown in a message box besides standard error: when
/// standard error is no terminal (a desktop menu or a script started the program, and nobody may
/// read it) and there is a display to show the box on (not Qt's offscreen platform), or a
/// screenshot to draw it into.
bool startupErrorsAreShown(bool screenshot);

/// Shows why the dialog does not open (message, as standard error has it) in a message box titled
/// as the dialog, until the user closes it; drawn into the PNG file screenshot instead, when one is
/// named. Needs Qt's application. False when the screenshot cannot be written.
bool showStartupError(const QString& message, const QString& screenshot);

}  // namespace GuiHost
