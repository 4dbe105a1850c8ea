// Screenshots through Qt's own grab, which the offscreen platform draws as any other.
#include "host/Screenshot.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace GuiHost {

bool saveScreenshot(QWidget& window, const QString& path, const QString& description) {
    window.show();
    QApplication::processEvents();
    QImage image = window.grab().toImage();
    image.setText(QStringLiteral("Description"), description);
    return image.save(path, "PNG");
}

}  // namespace GuiHost
