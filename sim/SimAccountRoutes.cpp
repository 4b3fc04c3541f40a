// The cloud's account endpoints: sign-in, registration, the profile's two steps and the password change.
// The password recovery endpoints are in SimRecoveryRoutes.cpp.
#include "SimAccountRules.h"
#include "SimMail.h"
#include "SimRoutes.h"
#include "SimServer.h"
#include "SimState.h"

namespace lumivoke::sim {

namespace {

QString profileMail(const QString &code, std::chrono::milliseconds lifetime)
{
    // The code has to be the first arg(): chained calls fill the lowest-numbered marker left, so
    // %1 takes the code in both languages and %2 then takes the minutes.
    return QStringLiteral("سلام،\n\n"
                          "برای تأیید ایمیل جدید حساب لومیوک خود این کد را در صفحه‌ی پروفایل وارد کنید:\n\n"
                          "    %1\n\n"
                          "این کد %2 دقیقه معتبر است و تنها یک بار به کار می‌رود.\n"
                          "اگر شما این تغییر را نخواسته‌اید، این پیام را نادیده بگیرید و رمز عبور خود را عوض کنید.\n\n"
                          "Your Lumivoke e-mail verification code is %1. It is valid for %2 minutes, once.\n")
        .arg(code)
        .arg(lifetimeMinutes(lifetime));
}

} // namespace

// Handlers address an account by its index in state.accounts; a negative index means none was
// found. Each one returns at the first rule that fails, and changes to an account come after its
// checks, so a refused request leaves the account as it was.
void addAccountRoutes(SimServer &server)
{
    // The handlers keep this reference, so the state has to outlive the routes registered here.
    SimState &state = server.state();
    // Shared because both profile handlers copy the pointer and use it after this function
    // returns; a code issued by the first must be found by the second, so they need the same
    // SimCodes.
    auto mail = std::make_shared<AccountMail>(
        AccountMail{SimOutbox(server.options().outboxDir), SimCodes(state.secrets, server.options().codeLifetime)});
    const std::chrono::milliseconds lifetime = server.options().codeLifetime;

    server.addCloudRoute(QStringLiteral("login"), [&state](const CloudRequest &request) {
        const int account = state.accountByUsername(request.text("Username"));
        const QString password = request.text("Password");
        // An unknown user name costs the same hash work as a wrong password.
        const bool verified = account >= 0
                                  ? SimSecrets::verifyPassword(state.accounts[size_t(account)].passwordHash, password)
                                  : SimSecrets::verifyAgainstDummy(password);
        if (!verified)
            return CloudAnswer::failure(says::wrongLogin);
        // A true verified has to imply a found account: with account at -1 this index would be out
        // of range, so verifyAgainstDummy must never return true.
        const Account &a = state.accounts[size_t(account)];
        return CloudAnswer::success({{"Token", toJson(state.issueToken(account))},
                                     {"IsAdmin", false},
                                     {"Email", toJson(a.email)},
                                     {"Mobile", toJson(a.mobile)}});
    });

    // A new account: a user name and an e-mail address no other account has, a password by the rules
    // (kept only as its hash), and a phone number when one is given. Signed in at once.
    server.addCloudRoute(QStringLiteral("register"), [&state](const CloudRequest &request) {
        const QString username = request.text("Username").trimmed();
        if (username.isEmpty())
            return CloudAnswer::failure(says::usernameMissing);
        const std::optional<QString> email = readEmail(request.text("Email"));
        if (!email)
            return CloudAnswer::failure(says::emailInvalid);
        // Starts as an empty string, not as nullopt, so a missing or blank phone still leaves a
        // value for *mobile below. Only a non-blank phone goes through readMobile, whose nullopt
        // ends the request.
        std::optional<QString> mobile = QString();
        if (!request.text("Mobile").trimmed().isEmpty() && !(mobile = readMobile(request.text("Mobile"))))
            return CloudAnswer::failure(says::mobileInvalid);
        if (const auto problem = passwordProblem(request.text("Password"), request.text("ConfirmPassword")))
            return CloudAnswer::failure(*problem);
        if (state.accountByUsername(username) >= 0)
            return CloudAnswer::failure(says::usernameTaken);
        if (accountByEmail(state, *email) >= 0)
            return CloudAnswer::failure(says::emailTaken);
        Account account;
        account.username = username;
        account.email = *email;
        account.mobile = *mobile;
        // Hashed only after the rules and both uniqueness checks have passed; an empty result
        // counts as failure, and then no account is added.
        account.passwordHash = SimSecrets::hashPassword(request.text("Password"));
        if (account.passwordHash.isEmpty())
            return CloudAnswer::failure(says::badRequest);
        state.accounts.push_back(std::move(account));
        // The new account is the last one: with three accounts before it, its index is 3.
        const int index = int(state.accounts.size() - 1);
        return CloudAnswer::success({{"Token", toJson(state.issueToken(index))}, {"IsAdmin", false}});
    });

    // The profile's first step: the current password proves the user; the new address gets a code.
    server.addCloudRoute(QStringLiteral("saveprofile"), [&state, mail, lifetime](const CloudRequest &request) {
        const int account = state.accountByToken(request.text("Token"));
        if (account < 0)
            return CloudAnswer::failure(says::badSession);
        const Account &a = state.accounts[size_t(account)];
        if (!SimSecrets::verifyPassword(a.passwordHash, request.text("CurrentPassword")))
            return CloudAnswer::failure(says::currentPasswordWrong);
        const std::optional<QString> email = readEmail(request.text("Email"));
        if (!email)
            return CloudAnswer::failure(says::emailInvalid);
        // Finding the caller's own account is allowed, so a user can keep the address and change
        // only the phone.
        const int owner = accountByEmail(state, *email);
        if (owner >= 0 && owner != account)
            return CloudAnswer::failure(says::emailTaken);
        if (request.text("Phone").trimmed().isEmpty())
            return CloudAnswer::failure(says::mobileMissing);
        if (!readMobile(request.text("Phone")))
            return CloudAnswer::failure(says::mobileInvalid);
        // Account 3 gives "profile:3". The second step builds the same text to find the code, so
        // the two formats must stay equal.
        const QString purpose = QStringLiteral("profile:%1").arg(account);
        const QString code = mail->codes.issue(purpose, *email);
        if (!mail->outbox.send(*email, QStringLiteral("کد تأیید ایمیل لومیوک"), profileMail(code, lifetime))) {
            // The mail did not go out, so the code is withdrawn rather than left pending.
            mail->codes.consume(purpose);
            return CloudAnswer::failure(says::mailFailed);
        }
        return CloudAnswer::success();
    });

    // The profile's second step: the code that went to the new address. The account takes the new
    // address and phone (an account known by its address takes the new one as its user name too), the
    // token used here stops working and a new one takes its place.
    server.addCloudRoute(QStringLiteral("saveverifyprofile"), [&state, mail](const CloudRequest &request) {
        const QString oldToken = request.text("Token");
        const int account = state.accountByToken(oldToken);
        if (account < 0)
            return CloudAnswer::failure(says::badSession);
        Account &a = state.accounts[size_t(account)];
        if (!SimSecrets::verifyPassword(a.passwordHash, request.text("CurrentPassword")))
            return CloudAnswer::failure(says::currentPasswordWrong);
        const std::optional<QString> email = readEmail(request.text("Email"));
        if (!email)
            return CloudAnswer::failure(says::emailInvalid);
        if (request.text("Phone").trimmed().isEmpty())
            return CloudAnswer::failure(says::mobileMissing);
        const std::optional<QString> mobile = readMobile(request.text("Phone"));
        if (!mobile)
            return CloudAnswer::failure(says::mobileInvalid);
        const QString purpose = QStringLiteral("profile:%1").arg(account);
        // An empty binding skips the comparison and leaves it to check() to name the problem. A
        // different address is refused before check() runs, so the answer speaks of the address
        // and the entered code is not tried.
        const QString sentTo = mail->codes.binding(purpose);
        if (!sentTo.isEmpty() && sentTo.compare(*email, Qt::CaseInsensitive) != 0)
            return CloudAnswer::failure(says::profileEmailChanged);
        const SimCodes::Check check = mail->codes.check(purpose, request.text("VerifyCode"));
        if (check != SimCodes::Check::Ok)
            return CloudAnswer::failure(codeProblem(check));
        // Looked up again because another account may have taken the address since the code was
        // sent.
        const int owner = accountByEmail(state, *email);
        // Decided before a.email changes below; afterwards the comparison would be with the new
        // address.
        const bool usernameFollows = a.username.compare(a.email, Qt::CaseInsensitive) == 0;
        // Counts only when the user name follows the address: if account 5 already has the new
        // address as its user name, account 2 taking it would leave two accounts with one name.
        const int nameOwner = state.accountByUsername(*email);
        if ((owner >= 0 && owner != account) || (usernameFollows && nameOwner >= 0 && nameOwner != account))
            return CloudAnswer::failure(says::emailTaken);

        // Consumed only once nothing can refuse the request any more, so the refusal just above
        // does not use up the code.
        mail->codes.consume(purpose);
        if (usernameFollows)
            a.username = *email;
        a.email = *email;
        a.mobile = *mobile;
        state.revokeToken(oldToken);
        return CloudAnswer::success({{"Username", toJson(a.username)}, {"Token", toJson(state.issueToken(account))}});
    });

    // A new password for a signed-in user: the current one proves the user; every token stays valid.
    server.addCloudRoute(QStringLiteral("changepassword"), [&state](const CloudRequest &request) {
        const int account = state.accountByToken(request.text("Token"));
        if (account < 0)
            return CloudAnswer::failure(says::badSession);
        Account &a = state.accounts[size_t(account)];
        if (!SimSecrets::verifyPassword(a.passwordHash, request.text("CurrentPassword")))
            return CloudAnswer::failure(says::currentPasswordWrong);
        if (const auto problem = passwordProblem(request.text("NewPassword"), request.text("ConfirmNewPassword")))
            return CloudAnswer::failure(*problem);
        // Hashed into a local first: if that fails, the old hash stays and the current password
        // still works.
        const QByteArray hash = SimSecrets::hashPassword(request.text("NewPassword"));
        if (hash.isEmpty())
            return CloudAnswer::failure(says::badRequest);
        a.passwordHash = hash;
        return CloudAnswer::success();
    });

    // The recovery routes get the same AccountMail, so their codes share one SimCodes with the
    // profile codes and need purposes other than "profile:N".
    addRecoveryRoutes(server, mail);
}

} // namespace lumivoke::sim
