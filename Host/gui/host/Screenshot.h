// --screenshot: a window drawn into a PNG file instead of being shown to the user.
#pragma once

#include <QString>

class QWidget;

namespace GuiHost {

/// Shows window, lets it lay itself out and draws it into the PNG file path, with description (what
/// it shows, in words) as the image's "Description" text; false when the file cannot be written.
bool saveScreenshot(QWidget& window, const QString& path, const QString& description);

}  // namespace GuiHost
