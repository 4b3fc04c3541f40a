#pragma once

#include "core/HttpService.h"

#include <chrono>
#include <memory>
#include <optional>
#include <QCoroTask>
#include <QTest>

// Runs a request to its end. A request that has not ended after `patience` is a fault of its own
// (every request must end by its time limit), reported as no response.
inline std::optional<HttpResponse> finish(QCoro::Task<HttpResponse> task,
                                          std::chrono::milliseconds patience = std::chrono::seconds(10))
{
    auto result = std::make_shared<std::optional<HttpResponse>>();
    auto running = std::make_shared<QCoro::Task<HttpResponse>>(std::move(task));
    running->then([result, running](HttpResponse response) { *result = std::move(response); });
    (void)QTest::qWaitFor([&] { return result->has_value(); }, int(patience.count()));
    return *result;
}
