#pragma once
// Whether a process started by a test still runs.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace vantor::test {

// Whether the process `pid` still runs: not yet ended, nor a zombie or a
// dead process waiting to be reaped by whoever took it over.
inline bool processRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.size() > close + 2 && line.at(close + 2) != 'Z' && line.at(close + 2) != 'X';
}

}  // namespace vantor::test
