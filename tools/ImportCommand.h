#pragma once

#include <QStringList>

// milentra-db import DATABASE OBJECT FILE [options]: prints the mapping and
// the check's refused lines; writes only with --yes, when no line is refused.
// Returns the exit code; errors are raised.
int ImportCommand(const QStringList& args);
