#pragma once

#include <QString>

// One subscription of an endpoint as the SIP tree lists it.
struct SipSubscriptionRow
{
    int id = 0;
    QString eventName;
    int renewInterval = 60;
    QString contact;
};

// Subscriptions sort by the contact's host (address parts as numbers), then port, then user
// part, then the whole text: a strict weak ordering for any contacts.
bool subscriptionContactLess(const SipSubscriptionRow& a, const SipSubscriptionRow& b);

// An IPv4 address anywhere in the text (the editor's own address replaces texts without one).
bool containsIpv4Address(const QString& text);
