#pragma once

#include "cnorggwproperties.h"

// Line interface k (0..7) of an EC gateway: description, state and channel groups.

class ECLineInterfaceDesc : public CNORGGWProperties
{
    Q_OBJECT
public:
    ECLineInterfaceDesc(const QString& address, int k, QObject* parent);
};

class ECLineInterfaceStatus : public CNORGGWProperties
{
    Q_OBJECT
public:
    ECLineInterfaceStatus(const QString& address, int k, QObject* parent);
};

class ECLineInterfaceChannel : public CNORGGWProperties
{
    Q_OBJECT
public:
    ECLineInterfaceChannel(const QString& address, int k, quint8 c, QObject* parent);
};

class ECLineInterface : public QObject
{
    Q_OBJECT
public:
    ECLineInterface(const QString& address, int k, QObject* parent);
    ~ECLineInterface() override;

    ECLineInterfaceDesc* desc = nullptr;
    ECLineInterfaceStatus* status = nullptr;
    ECLineInterfaceChannel* channel = nullptr;
};

class ECLineInterfaces : public QObject
{
    Q_OBJECT
public:
    ECLineInterfaces(const QString& address, QObject* parent);
    ~ECLineInterfaces() override;

    ECLineInterface* interfaces[8] = {};
};
