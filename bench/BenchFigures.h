#pragma once

// What every benchmark measures with: the median of its rounds and the
// process's resident size; and how it reports a failure.

#include "Error.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <algorithm>
#include <cstdio>
#include <firebird/Interface.h>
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

// Called from a benchmark's catch (...): names the exception being handled
// on stderr after the benchmark's name; the exit code 1.
inline int BenchFailed(const char* AName)
{
    try {
        throw;
    } catch (const Error& e) {
        std::fprintf(stderr, "%s: %s\n", AName, e.Message().toUtf8().constData());
    } catch (const Firebird::FbException& e) {
        char text[512];
        Firebird::fb_get_master_interface()->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
        std::fprintf(stderr, "%s: %s\n", AName, text);
    }
    return 1;
}
