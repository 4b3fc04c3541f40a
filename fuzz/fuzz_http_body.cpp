// The text of an HTTP answer: any Content-Type value with any body.

#include "core/HttpService.h"

#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::string contentType = in.ConsumeRandomLengthString(200);
    const std::string body = in.ConsumeRemainingBytesAsString();
    const QString text = decodeHttpBody(QByteArray(body.data(), qsizetype(body.size())),
                                        QByteArray(contentType.data(), qsizetype(contentType.size())));
    // Read the whole text back, as the callers do.
    (void)text.toUtf8();
    return 0;
}
