/*
 * Sorts a response into one outcome by testing transport, status, JSON shape and the success flag
 * in that order, each test relying on the ones before it.
 */
#include "core/CloudReply.h"

#include "core/Json.h"

CloudReply readCloudReply(const HttpResponse &response)
{
    CloudReply reply;
    if (response.failed()) {
        // The outcome keeps its default, Failed.
        reply.errorString = response.errorString;
        return reply;
    }
    if (response.status != 200) {
        reply.outcome = CloudReply::Outcome::BadStatus;
        return reply;
    }
    const auto parsed = parseJson(response.text);
    const auto *object = parsed ? parsed->if_object() : nullptr;
    if (!object) {
        reply.outcome = CloudReply::Outcome::Malformed;
        return reply;
    }
    const auto *success = object->if_contains("Success");
    // The text "true" or the number 1 does not count as success; such an answer falls through to
    // the "Message" test.
    if (success && success->is_bool() && success->get_bool()) {
        reply.outcome = CloudReply::Outcome::Succeeded;
        // Copied, because `object` points into `parsed`, which is local to this call.
        reply.body = *object;
        return reply;
    }
    const auto *message = object->if_contains("Message");
    if (!message || !message->is_string()) {
        reply.outcome = CloudReply::Outcome::Malformed;
        return reply;
    }
    reply.outcome = CloudReply::Outcome::Refused;
    reply.message = jsonText(*message);
    return reply;
}

HttpHeaders cloudJsonHeaders()
{
    return {{"Content-Type", "application/json; charset=UTF-8"}};
}
