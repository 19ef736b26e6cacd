#pragma once

#include <QString>

// One database profile of the control GUI: where its database and its collector are.
struct DbProfile
{
    quint16 index = 0;
    QString title;
    QString host;
    QString file;
    QString user;
    QString password;
    QString p3Host;     // equal to host whenever a profile is read
    quint16 p3Port = 0; // 0: none given
};
