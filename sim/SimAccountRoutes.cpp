// The cloud's account endpoints.
#include "SimRoutes.h"
#include "SimServer.h"
#include "SimState.h"

namespace lumivoke::sim {

void addAccountRoutes(SimServer &server)
{
    SimState &state = server.state();

    server.addCloudRoute(QStringLiteral("login"), [&state](const CloudRequest &request) {
        const int account = state.accountByUsername(request.text("Username"));
        const QString password = request.text("Password");
        // An unknown user name costs the same hash work as a wrong password.
        const bool verified = account >= 0
                                  ? SimSecrets::verifyPassword(state.accounts[size_t(account)].passwordHash, password)
                                  : SimSecrets::verifyAgainstDummy(password);
        if (!verified)
            return CloudAnswer::failure(says::wrongLogin);
        const Account &a = state.accounts[size_t(account)];
        return CloudAnswer::success({{"Token", toJson(state.issueToken(account))},
                                     {"IsAdmin", false},
                                     {"Email", toJson(a.email)},
                                     {"Mobile", toJson(a.mobile)}});
    });
}

} // namespace lumivoke::sim
