/*
 * Builds a QIcon from the theme name if the theme has it, else from raw pixels, and returns a null
 * icon when the pixel buffer is empty or its size does not match.
 */
#include "framework/qt_icon.h"

#include <QImage>
#include <QPixmap>

namespace framework {

QIcon qt_icon(const Icon& icon) {
    if (!icon.theme_name.empty()) {
        const QString name = QString::fromStdString(icon.theme_name);
        if (QIcon::hasThemeIcon(name)) {
            return QIcon::fromTheme(name);
        }
    }
    if (icon.rgba.empty() || icon.rgba.size() != static_cast<std::size_t>(icon.width) *
                                                     static_cast<std::size_t>(icon.height) * 4) {
        return {};
    }
    const QImage image(icon.rgba.data(), icon.width, icon.height, QImage::Format_RGBA8888);
    // The QImage above only borrows the caller's bytes; copy() gives it pixels of its own.
    return QIcon(QPixmap::fromImage(image.copy()));
}

}  // namespace framework
