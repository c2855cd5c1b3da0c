#pragma once

#include <QString>

// example.com for login.example.com; sina.com.cn for mail.sina.com.cn; mine.github.io for
// a.mine.github.io (by the public suffix list). A host that is itself a public suffix, or an
// address, stands for itself.
QString RegistrableDomain(const QString& host);

// The site a stored address belongs to, as one text: the registrable domain of a web address, the
// path of a local file, the address itself when it names neither.
QString SiteOfAddress(const QString& address);
