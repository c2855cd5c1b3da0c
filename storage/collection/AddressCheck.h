#pragma once

#include <QString>

// Whether an address typed into 地址 is one a browser would open: one with a scheme
// (https://…, file:///…, mailto:…), or a site's name with a dot (www.baidu.com, as a browser's
// address box takes it), localhost or an IP address, with an optional port and path, or a page's
// path on this computer.
namespace AddressCheck {

// Empty when the address may be stored; otherwise why not, in words for a message.
QString Problem(const QString& address);

} // namespace AddressCheck
