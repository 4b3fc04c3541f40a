// The cloud's password recovery: a code mailed to the account's address, the code checked, a new password
// set with it.
#include "SimAccountRules.h"
#include "SimMail.h"
#include "SimServer.h"
#include "SimState.h"

namespace lumivoke::sim {

namespace {

QString recoveryMail(const QString &code, std::chrono::milliseconds lifetime)
{
    return QStringLiteral("سلام،\n\n"
                          "برای بازیابی رمز عبور حساب لومیوک خود این کد را در برنامه وارد کنید:\n\n"
                          "    %1\n\n"
                          "این کد %2 دقیقه معتبر است و تنها یک بار به کار می‌رود.\n"
                          "اگر شما این درخواست را نداده‌اید، این پیام را نادیده بگیرید.\n\n"
                          "Your Lumivoke password recovery code is %1. It is valid for %2 minutes, once.\n")
        .arg(code)
        .arg(lifetimeMinutes(lifetime));
}

QString purposeFor(int account)
{
    return QStringLiteral("reset:%1").arg(account);
}

// The refusal of a request whose "Email" has no account or whose "PinCode" is not that account's live
// recovery code (a wrong one counts as a try); nothing when both pass, with `account` set.
std::optional<CloudAnswer> refuseCode(const SimState &state, SimCodes &codes, const CloudRequest &request,
                                      int &account)
{
    account = accountByEmail(state, request.text("Email"));
    if (account < 0)
        return CloudAnswer::failure(says::codeMissing);
    const SimCodes::Check check = codes.check(purposeFor(account), request.text("PinCode"));
    if (check != SimCodes::Check::Ok)
        return CloudAnswer::failure(codeProblem(check));
    return std::nullopt;
}

} // namespace

void addRecoveryRoutes(SimServer &server, const std::shared_ptr<AccountMail> &mail)
{
    SimState &state = server.state();
    const std::chrono::milliseconds lifetime = server.options().codeLifetime;

    // A fresh code for every request; the one before stops working.
    server.addCloudRoute(QStringLiteral("forgetpassword"), [&state, mail, lifetime](const CloudRequest &request) {
        const std::optional<QString> email = readEmail(request.text("Email"));
        if (!email)
            return CloudAnswer::failure(says::emailInvalid);
        const int account = accountByEmail(state, *email);
        if (account < 0)
            return CloudAnswer::failure(says::noAccountForEmail);
        const QString to = state.accounts[size_t(account)].email;
        const QString code = mail->codes.issue(purposeFor(account), to);
        if (!mail->outbox.send(to, QStringLiteral("کد بازیابی رمز عبور لومیوک"), recoveryMail(code, lifetime))) {
            mail->codes.consume(purposeFor(account));
            return CloudAnswer::failure(says::mailFailed);
        }
        return CloudAnswer::success();
    });

    // Checks the code without using it up; a wrong one counts as a try.
    server.addCloudRoute(QStringLiteral("verifypin"), [&state, mail](const CloudRequest &request) {
        int account = -1;
        if (const std::optional<CloudAnswer> refusal = refuseCode(state, mail->codes, request, account))
            return *refusal;
        return CloudAnswer::success();
    });

    // The code once more, then the new password; the code is used up only by a password that was set.
    server.addCloudRoute(QStringLiteral("setnewpassword"), [&state, mail](const CloudRequest &request) {
        int account = -1;
        if (const std::optional<CloudAnswer> refusal = refuseCode(state, mail->codes, request, account))
            return *refusal;
        if (const auto problem = passwordProblem(request.text("NewPassword"), request.text("ConfirmNewPassword")))
            return CloudAnswer::failure(*problem);
        const QByteArray hash = SimSecrets::hashPassword(request.text("NewPassword"));
        if (hash.isEmpty())
            return CloudAnswer::failure(says::badRequest);
        state.accounts[size_t(account)].passwordHash = hash;
        mail->codes.consume(purposeFor(account));
        return CloudAnswer::success();
    });
}

} // namespace lumivoke::sim
