#include "account/ProfileState.h"

#include "core/Navigation.h"
#include "core/AppContext.h"
#include "core/HttpService.h"

#include <QPointer>

namespace {

// Puts a new holder with `text` in place of `old`, which goes once the view has let go of it.
TextHolder *replaced(TextHolder *old, const QString &text, QObject *owner)
{
    // Deletion is put off to the event loop, because the view still points to the old holder until
    // the caller has set the new one.
    if (old)
        old->deleteLater();
    return new TextHolder(text, owner);
}

const QStringList kVerifyBlock{QStringLiteral("codeSentPrompt"), QStringLiteral("verifyCode"),
                               QStringLiteral("saveButton")};

} // namespace

ProfileState::ProfileState(AppContext &context, Navigation &page, QObject *parent)
    : AccountScreen(context, page, parent)
{
    connect(this, &ProfileState::profileCurrentPasswordChanged, this,
            [this] { clearErrorWhenFilled("profileCurrentPassword", profileCurrentPassword()); });
    connect(this, &ProfileState::profileEmailChanged, this,
            [this] { clearErrorWhenFilled("profileEmail", profileEmail()); });
    connect(this, &ProfileState::profilePhoneChanged, this,
            [this] { clearErrorWhenFilled("profilePhone", profilePhone()); });
    connect(this, &ProfileState::profileVerifyCodeChanged, this,
            [this] { clearErrorWhenFilled("profileVerifyCode", profileVerifyCode()); });
}

void ProfileState::setAccount(const QString &email, const QString &phone)
{
    // The fields are what profileBody() sends and the holders are what the text boxes show, so
    // both are set together; otherwise the user would see one address and send another.
    setProfileEmail(email);
    setProfilePhone(phone);
    setProfileEmailController(replaced(profileEmailController(), email, this));
    setProfilePhoneController(replaced(profilePhoneController(), phone, this));
}

boost::json::object ProfileState::profileBody() const
{
    // The values are read at the moment of the call, before the request is sent. In the first step
    // "VerifyCode" goes along as well, normally still empty, as it is not among the required
    // fields there.
    boost::json::object body;
    body["CurrentPassword"] = profileCurrentPassword().toStdString();
    body["Email"] = profileEmail().toStdString();
    body["Phone"] = profilePhone().toStdString();
    body["VerifyCode"] = profileVerifyCode().toStdString();
    body["Token"] = m_ctx.session.token().toStdString();
    return body;
}

void ProfileState::saveProfile()
{
    startAction(this, requestCode(), &ProfileState::saveProfileFinished);
}

void ProfileState::saveVerify()
{
    startAction(this, verify(), &ProfileState::saveVerifyFinished);
}

QCoro::Task<> ProfileState::requestCode()
{
    if (!checkRequired(
            {{"profileCurrentPassword", profileCurrentPassword(), QT_TRID_NOOP("currentPasswordEmpty")},
             {"profileEmail", profileEmail(), QT_TRID_NOOP("emailEmpty")},
             {"profilePhone", profilePhone(), QT_TRID_NOOP("phoneEmpty")}})) {
        m_ctx.showSimpleAlert(QT_TRID_NOOP("errorTitle"), QT_TRID_NOOP("fieldsCannotBeEmpty"));
        co_return;
    }
    const auto run = startRun();
    if (!run)
        co_return;
    const QStringList secrets{profileCurrentPassword(), profileVerifyCode(), m_ctx.session.token()};
    QPointer<ProfileState> self(this);
    const Session::Guard session = m_ctx.session.guard();
    const AccountReply reply = co_await post(QStringLiteral("saveprofile"), profileBody());
    if (!self || !session)
        co_return;
    if (reply.outcome == AccountReply::Outcome::Succeeded) {
        setProfileVerifyBlock(kVerifyBlock);
    } else if (reply.outcome == AccountReply::Outcome::Refused && reply.message) {
        m_ctx.showSimpleAlert(QT_TRID_NOOP("errorTitle"), withoutSecrets(*reply.message, secrets));
    }
}

QCoro::Task<> ProfileState::verify()
{
    if (!checkRequired({{"profileVerifyCode", profileVerifyCode(), QT_TRID_NOOP("verifyCodeEmpty")}})) {
        m_ctx.showSimpleAlert(QT_TRID_NOOP("errorTitle"), QT_TRID_NOOP("verifyCodeEmpty"));
        co_return;
    }
    co_await sendVerifiedProfile();
}

QCoro::Task<> ProfileState::sendVerifiedProfile()
{
    if (!checkRequired(
            {{"profileCurrentPassword", profileCurrentPassword(), QT_TRID_NOOP("currentPasswordEmpty")},
             {"profileEmail", profileEmail(), QT_TRID_NOOP("emailEmpty")},
             {"profilePhone", profilePhone(), QT_TRID_NOOP("phoneEmpty")}})) {
        m_ctx.showSimpleAlert(QT_TRID_NOOP("error"), QT_TRID_NOOP("fieldsCannotBeEmpty"));
        co_return;
    }
    const auto run = startRun();
    if (!run)
        co_return;
    const QStringList secrets{profileCurrentPassword(), profileVerifyCode(), m_ctx.session.token()};
    QPointer<ProfileState> self(this);
    const Session::Guard session = m_ctx.session.guard();
    const AccountReply reply = co_await post(QStringLiteral("saveverifyprofile"), profileBody());
    // A sign-out while the answer was on its way: the new token belongs to nobody on this client.
    if (!self || !session)
        co_return;
    if (reply.outcome == AccountReply::Outcome::Refused) {
        if (reply.message)
            m_ctx.showSimpleAlert(QT_TRID_NOOP("error"), withoutSecrets(*reply.message, secrets));
        co_return;
    }
    if (reply.outcome != AccountReply::Outcome::Succeeded)
        co_return;

    // Both values are checked before the first write: half a login is never stored.
    const std::optional<QString> username = reply.text("Username");
    const std::optional<QString> token = reply.text("Token");
    if (!username || !token) {
        qCWarning(lcHttp) << "saveverifyprofile: the answer has no user name or token as text; nothing kept";
        co_return;
    }

    AppContext &ctx = m_ctx;
    Navigation &page = m_page;
    const QString email = profileEmail();
    const QString phone = profilePhone();
    // The channel moves to the new token at once: the cloud may have revoked the old one.
    ctx.session.renew(*username, *token);
    // Signing in again after a sign-out starts with the account's new user name.
    Q_EMIT usernameKnown(*username);
    bool stored = co_await ctx.prefSet(QStringLiteral("AppUsername"), *username);
    stored = co_await ctx.prefSet(QStringLiteral("AppToken"), *token) && stored;
    stored = co_await ctx.prefSet(QStringLiteral("Email"), email) && stored;
    stored = co_await ctx.prefSet(QStringLiteral("Mobile"), phone) && stored;
    if (!self || !session)
        co_return;

    ctx.showSimpleAlert(QT_TRID_NOOP("success"), QT_TRID_NOOP("profileSavedSuccessfully"));
    setProfileVerifyBlock({});
    setProfileCurrentPassword({});
    Q_EMIT profileSaved();
    if (!stored)
        ctx.showSimpleAlert(QT_TRID_NOOP("errorTitle"), QT_TRID_NOOP("preferencesNotSaved"));
}
