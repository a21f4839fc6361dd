#pragma once
// Stand-ins for LibreOffice: small shell scripts made the program's
// converter, for the runs that fail, hang or must not happen.
#include "platform/office/LibreOffice.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace vantor::test {

// A shell script at `path` running `body`, made the program's converter;
// false when it could not be written.
inline bool useStandInConverter(const QString& path, const QByteArray& body)
{
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly) || script.write("#!/bin/sh\n" + body) < 0)
        return false;
    script.close();
    if (!script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner))
        return false;
    office::LibreOffice::setProgram(path);
    return true;
}

// Says what LibreOffice says of a document it cannot load, and fails.
inline const QByteArray failingConverter = "echo 'Error: source file could not be loaded' >&2\nexit 1\n";

// Never finishes: it and a helper in a session of its own add their
// process ids to the file `pids` and sleep.
inline QByteArray hangingConverter(const QString& pids)
{
    return "P='" + pids.toUtf8() + "'\n"
           "setsid sh -c 'echo $$ >> \"$0\"; exec sleep 300' \"$P\" &\n"
           "echo $$ >> \"$P\"\nexec sleep 300\n";
}

}  // namespace vantor::test
