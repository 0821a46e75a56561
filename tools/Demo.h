#pragma once

// The demo database: a small trading business built through the system's
// own operations (schema changes, grid, card and detail book definitions),
// filled with generated customers, orders and order lines.
//
// Objects (tables): reference books PRODGRP, PROD, CITY, CURR (key 1 is the
// base currency), EMP; data CUST, ORD, ORDLINE; and the system object USR.
// ORD has the currency rate ORD_RATE by formula, the total ORD_SUM summing
// ORDLINE_SUM, and ORD_SUMRUB = ORD_SUM * ORD_RATE. Every object has a
// default grid and card named after its table; ORD's card has tabs; the
// detail books show ORD under CUST and ORDLINE under ORD; EMP has an
// always-on filter on EMP_ACTIVE. ORD and ORDLINE keep history.

#include "DemoData.h"

#include <QString>

// The order lines of the full demo.
constexpr int DemoOrderLines = 100000;

// Builds the demo into the database of the connected session, whose
// catalogue is loaded (LoadMeta) and holds no demo tables yet; everything is
// committed. The model in ObjList is kept up to date on the way.
TDemoCounts BuildDemo(int orderLines);

// Orders and their lines keep history, switched on as the configurator does
// it (OBJ_HIST stored, the trigger made), with a little history left in
// them (LeaveDemoHistory). For a session holding the demo; committed.
void KeepDemoHistory();

// Creates a new database holding the catalogue with the configurator's
// content (ConfContent.h) and the demo. On any failure the half-made
// database is dropped again and the error passes on.
TDemoCounts CreateDemoDatabase(const QString& name, const QString& user, const QString& password, int orderLines);
