// The library headers (GoogleTest, QtCore, the standard library) that the
// tests include everywhere, precompiled once per test binary. Only headers
// that seldom change belong here: a change rebuilds every test of the binary.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>
