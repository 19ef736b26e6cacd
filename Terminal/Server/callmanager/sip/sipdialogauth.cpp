/*
 * Learns from SIP messages where a handle's next requests go, and sets for a given destination how
 * often the stack may resend by itself.
 */
#include "sipdialogauth.h"

#include "pjsipwrapper.h"

#include <sofia-sip/nua.h>
#include <sofia-sip/nua_tag.h>
#include <sofia-sip/sip.h>

void SipDialogAuth::Note(const sip_s* sip, bool answer)
{
    if (!sip)
        return;
    if (answer && !established) {
        // A client's route set is the answer's Record-Route backwards: its first hop is the last entry.
        const sip_record_route_t* last = nullptr;
        for (const sip_record_route_t* r = sip->sip_record_route; r; r = r->r_next)
            last = r;
        // With no Record-Route the route stays empty, and NextHop falls back to the Contact.
        route = last ? CPJSIPWrapper::UriText(last->r_url) : QString();
        established = true;
    }
    // A message without a Contact leaves the earlier target in place.
    if (sip->sip_contact)
        target = CPJSIPWrapper::UriText(sip->sip_contact->m_url);
}

void SipDialogAuth::KeepRetries(nua_handle_s* nh, const QString& destination) const
{
    if (!nh || (!established && !holdsCredential))
        return;
    // An empty registrar or destination never counts as home, so the retry count becomes 0.
    const bool home = !registrar.isEmpty() && !destination.isEmpty()
                      && CPJSIPWrapper::NormalisedHostPort(destination).compare(registrar, Qt::CaseInsensitive) == 0;
    nua_set_hparams(nh, NUTAG_RETRY_COUNT(!home ? 0u : established ? StackRetries : 1u), TAG_END());
}
