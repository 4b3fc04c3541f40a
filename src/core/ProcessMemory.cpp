/*
 * Multiplies the resident page count, the second field of statm, by 4: 2500 gives 10000.
 */
#include "core/ProcessMemory.h"

#include <QFile>
#include <QList>

long long residentKb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4 : 0;
}
