/*
 * Reads the cloud's answers to account requests and holds the steps the account screens share. A
 * request goes through post(), which waits for the HTTP service and hands the response to
 * AccountReply::read(); the screen then branches on the outcome. checkRequired() and
 * clearErrorWhenFilled() edit the same fieldErrors map, keyed by field name.
 */
#include "account/AccountScreen.h"

#include "core/Navigation.h"
#include "core/AppContext.h"
#include "core/CloudReply.h"
#include "core/HttpService.h"
#include "core/Json.h"

#include <algorithm>

AccountReply AccountReply::read(const HttpResponse &response)
{
    AccountReply reply;
    // The reply still has its default outcome here, Failed, with an empty body and no message.
    if (response.failed())
        return reply;
    if (response.status != 200) {
        reply.outcome = Outcome::BadStatus;
        return reply;
    }
    const auto parsed = parseJson(response.text);
    const auto *object = parsed ? parsed->if_object() : nullptr;
    if (!object) {
        reply.outcome = Outcome::NotJson;
        return reply;
    }
    // The body and message are kept before "Success" is judged, so a Refused or Undecided reply
    // carries them too.
    reply.body = *object;
    reply.message = reply.text("Message");
    const auto *success = object->if_contains("Success");
    // Only a JSON boolean counts: "Success": 1 gives Undecided, not Succeeded.
    if (!success || !success->is_bool())
        reply.outcome = Outcome::Undecided;
    else
        reply.outcome = success->get_bool() ? Outcome::Succeeded : Outcome::Refused;
    return reply;
}

std::optional<QString> AccountReply::text(std::string_view key) const
{
    const auto *value = body.if_contains(key);
    if (!value || !value->is_string())
        return std::nullopt;
    return jsonText(*value);
}

AccountScreen::AccountScreen(AppContext &context, Navigation &page, QObject *parent)
    : ScreenState(parent), m_ctx(context), m_page(page)
{
}

QString AccountScreen::withoutSecrets(QString message, QStringList secrets)
{
    // An empty search text matches at every position, so replace() would scatter the mask through
    // the whole message.
    secrets.removeAll(QString());
    // The longest first, so that a secret inside another is not left half shown.
    std::sort(secrets.begin(), secrets.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &secret : std::as_const(secrets))
        message.replace(secret, QStringLiteral("•••"));
    return message;
}

bool AccountScreen::checkRequired(std::initializer_list<Required> fields)
{
    // The edits go into a copy that is set once after the loop. A field holding only spaces counts
    // as filled.
    QVariantMap errors = fieldErrors();
    bool allFilled = true;
    for (const Required &r : fields) {
        const QString name = QString::fromLatin1(r.field);
        if (r.value.isEmpty()) {
            errors.insert(name, qtTrId(r.emptyKey));
            allFilled = false;
        } else {
            errors.remove(name);
        }
    }
    setFieldErrors(errors);
    return allFilled;
}

void AccountScreen::clearErrorWhenFilled(const char *field, const QString &value)
{
    const QString name = QString::fromLatin1(field);
    // An emptied field gets no new message here; that is left to checkRequired().
    if (value.isEmpty() || !fieldErrors().contains(name))
        return;
    QVariantMap errors = fieldErrors();
    errors.remove(name);
    setFieldErrors(errors);
}

QCoro::Task<AccountReply> AccountScreen::post(QString path, boost::json::object body)
{
    AppContext &ctx = m_ctx; // this object may go while the request runs; the context outlives it
    const HttpResponse response = co_await ctx.httpService().post(path, std::move(body), cloudJsonHeaders());
    co_return AccountReply::read(response);
}
