#pragma once

#include "norggwconfigmodel.h"

// The parameter tree models and value editors of the radio editors: the gateway parameter model
// (help kinds, choice lines, patterns, percentages) under each radio family's own class name.
class ED137RadioConfigModel : public NorgGwConfigModel
{
    Q_OBJECT
public:
    explicit ED137RadioConfigModel(QObject* parent = nullptr) : NorgGwConfigModel(parent) {}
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
    explicit HyteraConfigModel(QObject* parent = nullptr) : NorgGwConfigModel(parent) {}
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
    explicit RSStationConfigModel(QObject* parent = nullptr) : NorgGwConfigModel(parent) {}
};

class RSStationConfigItemDelegate : public NorgGwConfigItemDelegate
{
    Q_OBJECT
public:
    using NorgGwConfigItemDelegate::NorgGwConfigItemDelegate;
};
