#pragma once

#include <QImage>
#include <QString>

#include <optional>

// The text of the QR code in a picture (a site's authenticator set-up, saved or copied);
// nullopt when the picture holds none.
std::optional<QString> ReadQrCode(const QImage& picture);
