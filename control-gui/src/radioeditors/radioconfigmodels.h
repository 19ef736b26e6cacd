#pragma once

#include "norggwconfigmodel.h"

// The parameter tree models and value editors of the radio editors: the gateway parameter model
// (help kinds, choice lines, patterns, percentages) under each radio family's own class name.
// A radio model reads its patterns as it is created.
class ED137RadioConfigModel : public NorgGwConfigModel
{
    Q_OBJECT
public:
    explicit ED137RadioConfigModel(QObject* parent = nullptr) : NorgGwConfigModel(parent) { loadPatterns(); }
};

class ED137RadioConfigItemDelegate : public NorgGwConfigItemDelegate
{
    Q_OBJECT
public:
    using NorgGwConfigItemDelegate::NorgGwConfigItemDelegate;
};

class HyteraConfigModel : public NorgGwConfigModel
{
    Q_OBJECT
public:
    explicit HyteraConfigModel(QObject* parent = nullptr) : NorgGwConfigModel(parent) { loadPatterns(); }
};

class HyteraConfigItemDelegate : public NorgGwConfigItemDelegate
{
    Q_OBJECT
public:
    using NorgGwConfigItemDelegate::NorgGwConfigItemDelegate;
};

class RSStationConfigModel : public NorgGwConfigModel
{
    Q_OBJECT
public:
    explicit RSStationConfigModel(QObject* parent = nullptr) : NorgGwConfigModel(parent) { loadPatterns(); }
};

class RSStationConfigItemDelegate : public NorgGwConfigItemDelegate
{
    Q_OBJECT
public:
    using NorgGwConfigItemDelegate::NorgGwConfigItemDelegate;
};
