#pragma once

#include "core/HttpService.h"

#include <boost/json/object.hpp>
#include <QString>

// The cloud's answer to a request, read the one way every action reads it: a success is status 200 with
// "Success" the JSON value true; a refusal carries the cloud's own "Message" text.
struct CloudReply
{
    enum class Outcome {
        Failed,    // no answer: time-out, connection or TLS failure, an answer too large
        BadStatus, // an answer with a status other than 200
        Malformed, // status 200 but not a JSON object, or a "Message" that is not text
        Refused,   // status 200, "Success" not true; `message` holds the cloud's "Message"
        Succeeded, // status 200, "Success" true; `body` holds the whole answer
    };
    Outcome outcome = Outcome::Failed;
    QString message;
    QString errorString; // the transport's own words when there was no answer, for the log
    boost::json::object body;

    bool succeeded() const { return outcome == Outcome::Succeeded; }
};

CloudReply readCloudReply(const HttpResponse &response);
// The header every JSON request to the cloud carries.
HttpHeaders cloudJsonHeaders();
