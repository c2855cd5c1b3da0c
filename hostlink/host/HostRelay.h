#pragma once

#include "NativeFrames.h"

#include <QString>

#include <string>

// The host's whole work: each message the browser writes on `in` goes to qavex's socket, each of
// qavex's answers to `out`. Malformed messages are answered here; nothing but frames is ever
// written to `out`. Ends when either side closes.
class HostRelay {
public:
    HostRelay(int in, int out, QString socketPath);
    ~HostRelay();
    HostRelay(const HostRelay&) = delete;
    HostRelay& operator=(const HostRelay&) = delete;

    // The exit status: 0 when a side closed, 1 when the browser's message was cut short or the
    // browser could not be written to.
    int Run();

private:
    void Connect();
    void Disconnect();
    bool FromBrowser(const NativeFrames::Reader::Frame& frame);
    bool FromQavex(const NativeFrames::Reader::Frame& frame);
    // An answer of the host's own: {"ok": false, "error": words}, with the request's ID when known.
    bool Refuse(const QString& words, const std::string& request = {});
    bool Write(int fd, const std::string& bytes);

    int m_in;
    int m_out;
    int m_qavex = -1;
    QString m_socketPath;
    NativeFrames::Reader m_fromBrowser;
    NativeFrames::Reader m_fromQavex;
};
