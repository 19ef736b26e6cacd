#pragma once

#include <QChar>
#include <QString>

// Orders for sorting texts made of numbered sections. Each is a strict weak ordering, as sorting
// needs; skipping the sections that are 0 on one side is none (10.0.0.10 < 10.0.1.10 < 10.0.2.1 <
// 10.0.0.10), and neither is taking two numbers by value but a number and a text by the text
// (9 < 10 < 1x < 9).

// The first `sections` sections between `separator` as numbers (a missing or bad section counts
// as 0), then the whole texts in the locale's order.
bool lessByNumberedSections(const QString& a, const QString& b, QChar separator, int sections);

// Dotted IPv4 address texts: lessByNumberedSections with "." and four sections.
bool lessByDottedAddress(const QString& a, const QString& b);

// Whole numbers first, by value; then the other texts in the locale's order.
bool lessNumbersFirst(const QString& a, const QString& b);
