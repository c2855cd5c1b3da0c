#include "QrCodeReader.h"

#include <zbar.h>

#include <memory>

std::optional<QString> ReadQrCode(const QImage& picture)
{
    if (picture.isNull())
        return std::nullopt;
    // ZBar reads 8-bit grey ("Y800") rows without padding.
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    const int width = grey.width();
    const int height = grey.height();
    QByteArray pixels;
    pixels.reserve(qsizetype(width) * height);
    for (int y = 0; y < height; ++y)
        pixels.append(reinterpret_cast<const char*>(grey.constScanLine(y)), width);

    const std::unique_ptr<zbar::zbar_image_scanner_t, decltype(&zbar::zbar_image_scanner_destroy)> scanner(
        zbar::zbar_image_scanner_create(), &zbar::zbar_image_scanner_destroy);
    const std::unique_ptr<zbar::zbar_image_t, decltype(&zbar::zbar_image_destroy)> image(
        zbar::zbar_image_create(), &zbar::zbar_image_destroy);
    if (!scanner || !image)
        return std::nullopt;
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    // The bytes as they are: ZBar would otherwise guess an encoding for text without a marker and
    // turn UTF-8 names (an issuer "网银") into another script.
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);
    zbar::zbar_image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(image.get(), unsigned(width), unsigned(height));
    // The data stays ours; ZBar only reads it while scanning.
    zbar::zbar_image_set_data(image.get(), pixels.constData(), unsigned(pixels.size()), nullptr);
    if (zbar::zbar_scan_image(scanner.get(), image.get()) <= 0)
        return std::nullopt;
    for (const zbar::zbar_symbol_t* symbol = zbar::zbar_image_first_symbol(image.get()); symbol;
         symbol = zbar::zbar_symbol_next(symbol)) {
        if (zbar::zbar_symbol_get_type(symbol) != zbar::ZBAR_QRCODE)
            continue;
        const char* data = zbar::zbar_symbol_get_data(symbol);
        const unsigned length = zbar::zbar_symbol_get_data_length(symbol);
        return QString::fromUtf8(data, qsizetype(length));
    }
    return std::nullopt;
}
