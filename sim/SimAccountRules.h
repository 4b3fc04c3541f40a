#pragma once

#include "SimMail.h"

#include <QString>

#include <optional>

namespace lumivoke::sim {

class SimState;

// What the cloud accepts for an account, and what it says when it does not.
namespace says {
inline const QString usernameMissing = QStringLiteral("نام کاربری و ایمیل لازم است.");
inline const QString usernameTaken = QStringLiteral("این نام کاربری قبلاً ثبت شده است. نام دیگری انتخاب کنید یا وارد شوید.");
inline const QString emailInvalid = QStringLiteral("ایمیل معتبر نیست. نشانی را به شکل name@example.com وارد کنید.");
inline const QString emailTaken = QStringLiteral("این ایمیل قبلاً برای حساب دیگری ثبت شده است.");
inline const QString mobileInvalid = QStringLiteral("شماره تلفن معتبر نیست: ۷ تا ۱۵ رقم، با + در آغاز یا بدون آن.");
inline const QString mobileMissing = QStringLiteral("شماره تلفن لازم است.");
inline const QString passwordRules = QStringLiteral("رمز عبور باید دست‌کم ۸ نویسه و شامل حرف و رقم باشد.");
inline const QString passwordsDiffer = QStringLiteral("رمز عبور و تکرار آن یکسان نیستند.");
inline const QString currentPasswordWrong = QStringLiteral("رمز عبور فعلی اشتباه است.");
inline const QString noAccountForEmail = QStringLiteral("حسابی با این ایمیل پیدا نشد.");
inline const QString mailFailed = QStringLiteral("ارسال ایمیل ممکن نشد. لطفاً کمی بعد دوباره تلاش کنید.");
inline const QString codeMissing = QStringLiteral("کد معتبری برای این درخواست وجود ندارد. لطفاً کد جدید بخواهید.");
inline const QString codeExpired = QStringLiteral("کد منقضی شده است. لطفاً کد جدید بخواهید.");
inline const QString codeWrong = QStringLiteral("کد وارد شده درست نیست.");
inline const QString codeLocked = QStringLiteral("کد به دلیل تلاش‌های نادرست زیاد باطل شد. لطفاً کد جدید بخواهید.");
inline const QString profileEmailChanged = QStringLiteral("کد برای ایمیل دیگری فرستاده شده است. لطفاً برای ایمیل فعلی کد جدید بخواهید.");
} // namespace says

// The address trimmed; nothing when it does not look like one.
std::optional<QString> readEmail(const QString &text);
// The phone number with Persian or Arabic digits turned into ASCII ones and spaces and dashes dropped;
// nothing when it is not 7 to 15 digits (with an optional leading +).
std::optional<QString> readMobile(const QString &text);
// What is wrong with a new password and its confirmation; nothing when both are fine.
std::optional<QString> passwordProblem(const QString &password, const QString &confirmation);
// The message for a code that did not pass.
QString codeProblem(SimCodes::Check check);
// The account whose e-mail address this is (letter case aside), or -1.
int accountByEmail(const SimState &state, const QString &email);

} // namespace lumivoke::sim
