#include "account/ProfileState.h"

namespace {

// Puts a new holder with `text` in place of `old`, which goes once the view has let go of it.
TextHolder *replaced(TextHolder *old, const QString &text, QObject *owner)
{
    if (old)
        old->deleteLater();
    return new TextHolder(text, owner);
}

} // namespace

void ProfileState::setAccount(const QString &email, const QString &phone)
{
    setProfileEmail(email);
    setProfilePhone(phone);
    setProfileEmailController(replaced(profileEmailController(), email, this));
    setProfilePhoneController(replaced(profilePhoneController(), phone, this));
}
