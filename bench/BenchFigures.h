#pragma once

// What every benchmark measures with: the median of its rounds and the
// process's resident size.

#include <QByteArray>
#include <QFile>
#include <QList>

#include <algorithm>
#include <unistd.h>
#include <vector>

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The process's resident size in bytes.
inline qint64 ResidentBytes()
{
    QFile f("/proc/self/statm");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}
