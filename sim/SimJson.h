#pragma once

#include <QLoggingCategory>
#include <QString>

#include <boost/json.hpp>

#include <optional>
#include <string_view>

Q_DECLARE_LOGGING_CATEGORY(lcSim)

namespace lumivoke::sim {

// JSON and text helpers shared by the simulated peers.
boost::json::string toJson(const QString &s);
QString fromJson(const boost::json::string &s);
// The member's text, or "" when it is missing or not a string.
QString textMember(const boost::json::object &o, std::string_view key);
// An integer JSON number that fits in qint64.
std::optional<qint64> wholeNumber(const boost::json::value *v);

// Messages of the cloud's refusals, in Persian like the rest of the service.
namespace says {
inline const QString wrongLogin = QStringLiteral("نام کاربری یا رمز عبور اشتباه است.");
inline const QString badRequest = QStringLiteral("درخواست نامعتبر است.");
inline const QString notFound = QStringLiteral("این درخواست پشتیبانی نمی‌شود.");
inline const QString badSession = QStringLiteral("نشست شما معتبر نیست. لطفاً دوباره وارد شوید.");
inline const QString noSuchDevice = QStringLiteral("دستگاهی با این مشخصات برای افزودن پیدا نشد.");
inline const QString deviceTaken = QStringLiteral("این دستگاه به حساب دیگری متصل است.");
inline const QString notYourDevice = QStringLiteral("این دستگاه در حساب شما نیست.");
inline const QString badTimeout = QStringLiteral("زمان قطع اتصال باید عددی صحیح و نامنفی باشد.");
inline const QString badTimeZone = QStringLiteral("منطقه زمانی نامعتبر است.");
} // namespace says

} // namespace lumivoke::sim
