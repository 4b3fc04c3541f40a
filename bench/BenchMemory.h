#pragma once

// Resident memory of a process (this one by default), in MiB; 0 where /proc cannot tell.
#include <QFile>
#include <QList>
#include <QString>
#include <unistd.h>

inline double residentMiB(const QString &pid = QStringLiteral("self"))
{
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024 * 1024) : 0;
}
