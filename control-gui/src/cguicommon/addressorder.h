#pragma once

#include <QString>

// Order of dotted IPv4 address texts for sorting: the four sections as numbers (a missing or bad
// section counts as 0), then the whole texts in the locale's order. A strict weak ordering, as
// sorting needs; skipping the sections that are 0 on one side is none (10.0.0.10 < 10.0.1.10 <
// 10.0.2.1 < 10.0.0.10).
bool lessByDottedAddress(const QString& a, const QString& b);
