#pragma once

#include <QString>

struct nua_handle_s;
struct sip_s;

// A stack handle's side of digest challenges for the requests it sends in an account's name:
// where they go, and whether the account answered one. Before its dialog is up a request goes
// to the URI it was sent to; within the dialog to the first hop of the dialog's route set (a
// registrar that record-routes), else to the far end's Contact.
struct SipDialogAuth
{
    // Times the stack sends a request again by itself (a redirect, a challenge it answers from
    // the credential it holds); set for every handle at the stack's creation.
    static constexpr unsigned StackRetries = 3;

    QString route;
    QString target;
    // The dialog is up: the requests from now on go within it.
    bool established = false;
    // A challenge was answered and its request has had no other final answer yet.
    bool answered = false;
    // The registrar of the account in whose name the handle's requests go (empty: none), and
    // whether the account answered on the handle, so that the stack holds its credential.
    QString registrar;
    bool holdsCredential = false;
    // A redirect the call follows itself: the stack's end of the redirected INVITE is not the
    // call's end.
    bool followingRedirect = false;
    int redirectsFollowed = 0;

    QString NextHop() const { return route.isEmpty() ? target : route; }
    // Reads a final answer to the handle's INVITE or SUBSCRIBE (answer) or a request of the far
    // end within the dialog: the route set once, when the dialog comes up, and the Contact.
    void Note(const sip_s* sip, bool answer);
    // The stack retries a request by itself (follows a redirect, answers a challenge from the
    // credential it holds) for the first INVITE of a handle that holds no credential, and for
    // requests within a dialog whose requests go to the account's registrar: elsewhere it would take the credential's digest along with a redirect, or answer a
    // challenge of the same realm from any host with it. A first INVITE sent to that registrar
    // again (a redirect the call follows) gets one retry, the registrar's challenge answered from
    // the credential; a redirect after that is the engine's to follow. Without its retries every
    // challenge comes to the engine, which answers none there, and the request fails at once (a
    // call stays as it was).
    void KeepRetries(nua_handle_s* nh, const QString& destination) const;
};
