<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fa_IR">
<context>
    <name></name>
    <message id="otherLanguage">
        <source></source>
        <translation>English</translation>
    </message>
    <message id="backTooltip">
        <source></source>
        <translation>بازگشت</translation>
    </message>
    <message id="addDevice">
        <source></source>
        <translation>افزودن دستگاه</translation>
    </message>
    <message id="fillNetworkWifi">
        <source></source>
        <translation>لطفاً شبکه وایفای را پر کنید.</translation>
    </message>
    <message id="usernameLabel">
        <source></source>
        <translation>نام کاربری</translation>
    </message>
    <message id="usernameEmpty">
        <source></source>
        <translation>نام کاربری خالی است</translation>
    </message>
    <message id="passwordLabel">
        <source></source>
        <translation>رمز عبور</translation>
    </message>
    <message id="passwordEmpty">
        <source></source>
        <translation>رمز عبور خالی است</translation>
    </message>
    <message id="saveNetworkWifi">
        <source></source>
        <translation>ذخیره شبکه وایفای</translation>
    </message>
    <message id="verifyDevice">
        <source></source>
        <translation>تایید دستگاه</translation>
    </message>
    <message id="deviceVerified">
        <source></source>
        <translation>دستگاه با موفقیت تایید شد</translation>
    </message>
    <message id="currentPasswordLabel">
        <source></source>
        <translation>رمز عبور فعلی</translation>
    </message>
    <message id="currentPasswordEmpty">
        <source></source>
        <translation>رمز عبور فعلی خالی است</translation>
    </message>
    <message id="newPasswordLabel">
        <source></source>
        <translation>رمز عبور جدید</translation>
    </message>
    <message id="newPasswordEmpty">
        <source></source>
        <translation>رمز عبور جدید خالی است</translation>
    </message>
    <message id="confirmNewPasswordLabel">
        <source></source>
        <translation>تأیید رمز عبور جدید</translation>
    </message>
    <message id="confirmNewPasswordEmpty">
        <source></source>
        <translation>تأیید رمز عبور جدید خالی است</translation>
    </message>
    <message id="passwordsCannotBeEmpty">
        <source></source>
        <translation>رمزها نمیتوانند خالی باشند</translation>
    </message>
    <message id="passwordChangedSuccessfully">
        <source></source>
        <translation>رمز عبور با موفقیت تغییر کرد</translation>
    </message>
    <message id="saveButton">
        <source></source>
        <translation>ذخیره</translation>
    </message>
    <message id="emailLabel">
        <source></source>
        <translation>ایمیل</translation>
    </message>
    <message id="emailEmpty">
        <source></source>
        <translation>ایمیل خالی است</translation>
    </message>
    <message id="phoneLabel">
        <source></source>
        <translation>تلفن</translation>
    </message>
    <message id="phoneEmpty">
        <source></source>
        <translation>تلفن خالی است</translation>
    </message>
    <message id="sendVerificationCode">
        <source></source>
        <translation>ارسال کد تأیید</translation>
    </message>
    <message id="ok">
        <source></source>
        <translation>تأیید</translation>
    </message>
    <message id="cancel">
        <source></source>
        <translation>لغو</translation>
    </message>
    <message id="selectOption">
        <source></source>
        <translation>انتخاب یک گزینه</translation>
    </message>
    <message id="pleaseSelectOption">
        <source></source>
        <translation>لطفاً یک گزینه انتخاب کنید</translation>
    </message>
    <message id="updateDevice">
        <source></source>
        <translation>بروزرسانی دستگاه</translation>
    </message>
    <message id="devices">
        <source></source>
        <translation>دستگاهها</translation>
    </message>
    <message id="changePassword">
        <source></source>
        <translation>تغییر رمز عبور</translation>
    </message>
    <message id="profile">
        <source></source>
        <translation>پروفایل</translation>
    </message>
    <message id="logout">
        <source></source>
        <translation>خروج</translation>
    </message>
    <message id="login">
        <source></source>
        <translation>ورود</translation>
    </message>
    <message id="register">
        <source></source>
        <translation>ثبت نام</translation>
    </message>
    <message id="forgetPassword">
        <source></source>
        <translation>فراموشی رمز عبور</translation>
    </message>
    <message id="downloadWindowsApp">
        <source></source>
        <translation>دانلود نرمافزار ویندوز</translation>
    </message>
    <message id="downloadAndroidApp">
        <source></source>
        <translation>دانلود نرمافزار اندروید</translation>
    </message>
    <message id="recoveryEmailSent">
        <source></source>
        <translation>ایمیل بازیابی به ایمیل شما ارسال شده است. لطفاً کد ارسال شده را اینجا وارد کنید.</translation>
    </message>
    <message id="pinCodeEmpty">
        <source></source>
        <translation>کد پین خالی است</translation>
    </message>
    <message id="pinCodeVerified">
        <source></source>
        <translation>کد پین تایید شد. لطفاً رمز عبور خود را تغییر دهید.</translation>
    </message>
    <message id="verifyPinCode">
        <source></source>
        <translation>تایید کد پین</translation>
    </message>
    <message id="invalidCredentials">
        <source></source>
        <translation>نام کاربری یا رمز عبور خالی است.</translation>
    </message>
    <message id="registerSuccess">
        <source></source>
        <translation>ثبت نام با موفقیت انجام شد</translation>
    </message>
    <message id="error">
        <source></source>
        <translation>خطا</translation>
    </message>
    <message id="valueCannotBeEmpty">
        <source></source>
        <translation>مقدار نمیتواند خالی باشد.</translation>
    </message>
    <message id="invalidTimeZone">
        <source></source>
        <translation>منطقه زمانی نامعتبر</translation>
    </message>
    <message id="invalidTimeZoneMessage">
        <source></source>
        <translation>فرمت منطقه زمانی نامعتبر است. لطفاً مقداری را در فرمت HH:MM یا -HH:MM وارد کنید، مانند +03:30 یا -03:30.</translation>
    </message>
    <message id="success">
        <source></source>
        <translation>موفقیت</translation>
    </message>
    <message id="timeZoneSaved">
        <source></source>
        <translation>منطقه زمانی با موفقیت ذخیره شد.</translation>
    </message>
    <message id="failedToSaveTimeZone">
        <source></source>
        <translation>ذخیره منطقه زمانی شکست خورد.</translation>
    </message>
    <message id="connectionIssue">
        <source></source>
        <translation>مشکل اتصال. لطفاً اطمینان حاصل کنید که دستگاه متصل است.</translation>
    </message>
    <message id="disconnectedFromWifi">
        <source></source>
        <translation>اتصال از وایفای قطع شده است.</translation>
    </message>
    <message id="note">
        <source></source>
        <translation>توجه</translation>
    </message>
    <message id="updateDeviceConfirmation">
        <source></source>
        <translation>اگر ادامه دهید، دستگاه شما باید مجدداً راهاندازی شود. ابتدا باید فایل فریمویر را از وبسایت پشتیبانی دانلود کنید.</translation>
    </message>
    <message id="downloadFirmwareWarning">
        <source></source>
        <translation>آیا مطمئن هستید که میخواهید دستگاه را بروزرسانی کنید؟</translation>
    </message>
    <message id="fieldsCannotBeEmpty">
        <source></source>
        <translation>فیلدها نمیتوانند خالی باشند.</translation>
    </message>
    <message id="profileSavedSuccessfully">
        <source></source>
        <translation>پروفایل با موفقیت ذخیره شد.</translation>
    </message>
    <message id="pleaseConfirm">
        <source></source>
        <translation>لطفاً تأیید کنید</translation>
    </message>
    <message id="exitAppConfirmation">
        <source></source>
        <translation>آیا میخواهید برنامه را ترک کنید؟</translation>
    </message>
    <message id="no">
        <source></source>
        <translation>خیر</translation>
    </message>
    <message id="yes">
        <source></source>
        <translation>بله</translation>
    </message>
    <message id="restartTitle">
        <source></source>
        <translation>راهاندازی مجدد</translation>
    </message>
    <message id="restartConfirmation">
        <source></source>
        <translation>آیا مطمئن هستید که میخواهید دستگاه را راهاندازی مجدد کنید؟</translation>
    </message>
    <message id="errorTitle">
        <source></source>
        <translation>خطا</translation>
    </message>
    <message id="successTitle">
        <source></source>
        <translation>موفقیت</translation>
    </message>
    <message id="restartSuccess">
        <source></source>
        <translation>دستگاه با موفقیت راهاندازی مجدد شد</translation>
    </message>
    <message id="communicationFailed">
        <source></source>
        <translation>ارتباط با دستگاه شکست خورد</translation>
    </message>
    <message id="addDeviceFailed">
        <source></source>
        <translation>افزودن دستگاه شکست خورد. لطفاً دوباره تلاش کنید.</translation>
    </message>
    <message id="internetConnectionFailed">
        <source></source>
        <translation>اتصال اینترنتی موفقیتآمیز نبود.</translation>
    </message>
    <message id="codeSentPrompt">
        <source></source>
        <translation>کد به ایمیل جدید شما ارسال شده است. لطفاً اینجا وارد کنید.</translation>
    </message>
    <message id="verifyCodeLabel">
        <source></source>
        <translation>تایید کد</translation>
    </message>
    <message id="verifyCodeEmpty">
        <source></source>
        <translation>تایید کد خالی است</translation>
    </message>
    <message id="resetFactoryTitle">
        <source></source>
        <translation>بازنشانی به تنظیمات کارخانه</translation>
    </message>
    <message id="resetFactoryConfirmation">
        <source></source>
        <translation>آیا مطمئن هستید که میخواهید دستگاه را به تنظیمات کارخانه بازنشانی کنید؟</translation>
    </message>
    <message id="resetFactorySuccess">
        <source></source>
        <translation>بازنشانی به تنظیمات کارخانه با موفقیت انجام شد.</translation>
    </message>
    <message id="valueShouldBeNumber">
        <source></source>
        <translation>مقدار باید یک عدد باشد.</translation>
    </message>
    <message id="connectionFailed">
        <source></source>
        <translation>ارتباط با دستگاه موفقیتآمیز نبود. لطفاً مطمئن شوید که به وایفای دستگاه متصل هستید.</translation>
    </message>
    <message id="timeoutSavedSuccess">
        <source></source>
        <translation>زمان قطع ارتباط با موفقیت ذخیره شد.</translation>
    </message>
    <message id="deviceConnectionFailed">
        <source></source>
        <translation>ارتباط با دستگاه شکست خورد.</translation>
    </message>
    <message id="usingPlatformNotSupported">
        <source></source>
        <translation>شما از {PlatformName} استفاده میکنید. این بخش فقط در برنامههای اندروید، آیاواس یا ویندوز کار میکند.</translation>
    </message>
    <message id="loginFailed">
        <source></source>
        <translation>ورود ناموفق بود.</translation>
    </message>
    <message id="wifiSettingsSaved">
        <source></source>
        <translation>تنظیمات وایفای ذخیره شد.</translation>
    </message>
    <message id="wifiSettingsSavedDisconnect">
        <source></source>
        <translation>تنظیمات وایفای ذخیره شد. لطفاً از وایفای دستگاه قطع شوید و به اینترنت متصل شوید و سپس دکمه زیر را فشار دهید.</translation>
    </message>
    <message id="wifiSettingsFailed">
        <source></source>
        <translation>تنظیمات وایفای شکست خورد. دستگاه در دسترس نیست. لطفاً مطمئن شوید که وایفای شما روشن است و دوباره تلاش کنید.</translation>
    </message>
    <message id="networkWifiNotChanged">
        <source></source>
        <translation>شبکه وایفای تغییر نکرده یا خالی است.</translation>
    </message>
    <message id="deviceManager">
        <source></source>
        <translation>مدیر دستگاه</translation>
    </message>
    <message id="uploadSuccess">
        <source></source>
        <translation>فایل با موفقیت بارگذاری شد</translation>
    </message>
    <message id="uploadFailed">
        <source></source>
        <translation>بارگذاری فایل شکست خورد. وضعیت پاسخ: {statusCode}</translation>
    </message>
    <message id="usernameOrPasswordEmpty">
        <source></source>
        <translation>نام کاربری یا رمز عبور خالی است.</translation>
    </message>
    <message id="usernameOrPasswordWrong">
        <source></source>
        <translation>نام کاربری یا رمز عبور اشتباه است.</translation>
    </message>
    <message id="connectionNotOk">
        <source></source>
        <translation>اتصال موفقیتآمیز نبود.</translation>
    </message>
    <message id="settingsUpdateSuccess">
        <source></source>
        <translation>تنظیمات دستگاه با موفقیت بهروز شد.</translation>
    </message>
    <message id="internetDisconnected">
        <source></source>
        <translation>اتصال اینترنت شما قطع شده است.</translation>
    </message>
    <message id="deviceDetail">
        <source></source>
        <translation>جزئیات دستگاه</translation>
    </message>
    <message id="platformNotSupported">
        <source></source>
        <translation>شما از {PlatformName} استفاده میکنید. این بخش فقط در برنامههای اندروید، آیاواس یا ویندوز کار میکند.</translation>
    </message>
    <message id="newDevice">
        <source></source>
        <translation>دستگاه جدید</translation>
    </message>
    <message id="deviceOfflineError">
        <source></source>
        <translation>دستگاه شما بهصورت آنلاین نیست. لطفاً دوباره تلاش کنید.</translation>
    </message>
    <message id="contextNotSetError">
        <source></source>
        <translation>متن تنظیم نشده است.</translation>
    </message>
    <message id="noteTitle">
        <source></source>
        <translation>توجه</translation>
    </message>
    <message id="connectToDeviceWifi">
        <source></source>
        <translation>لطفاً مطمئن شوید که به وایفای دستگاه متصل هستید. شروع آن با lumivoke_ و رمز عبور {_DeviceWifiPass} است</translation>
    </message>
    <message id="useOnAndroidOrIOS">
        <source></source>
        <translation>لطفاً این را فقط با برنامههای اندروید یا آیاواس یا ویندوز استفاده کنید.</translation>
    </message>
    <message id="multipleDevicesFound">
        <source></source>
        <translation>به نظر میرسد شما بیش از یک دستگاه از این نوع دارید. لطفاً بقیه را خاموش کنید.</translation>
    </message>
    <message id="deviceNotFound">
        <source></source>
        <translation>دستگاه پیدا نشد. مطمئن شوید که نزدیک دستگاه هستید و آن روشن است.</translation>
    </message>
    <message id="appTitle">
        <source></source>
        <translation>خانه هوشمند لومیوک</translation>
    </message>
    <message id="unnamedRelay">
        <source></source>
        <translation>رله بدون نام</translation>
    </message>
    <message id="defaultDuration">
        <source></source>
        <translation>0</translation>
    </message>
    <message id="selectAtLeastOneDayError">
        <source></source>
        <translation>حداقل یک روز باید برای هر بخش انتخاب شود.</translation>
    </message>
    <message id="startTimeEndTimeMandatoryError">
        <source></source>
        <translation>زمان شروع و زمان پایان برای هر بخش اجباری است.</translation>
    </message>
    <message id="endTimeAfterStartTimeError">
        <source></source>
        <translation>زمان پایان باید بیشتر از زمان شروع باشد.</translation>
    </message>
    <message id="onDurationValidNumberError">
        <source></source>
        <translation>مدت زمان روشن باید یک عدد معتبر بزرگتر از 1 یا 0 باشد.</translation>
    </message>
    <message id="offDurationValidNumberError">
        <source></source>
        <translation>مدت زمان خاموش باید یک عدد معتبر بزرگتر از 1 یا 0 باشد.</translation>
    </message>
    <message id="okButton">
        <source></source>
        <translation>تأیید</translation>
    </message>
    <message id="schedulerScreenTitle">
        <source></source>
        <translation>صفحه زمانبندی</translation>
    </message>
    <message id="cancelButton">
        <source></source>
        <translation>لغو</translation>
    </message>
    <message id="enableRelay">
        <source></source>
        <translation>فعال کردن {name}</translation>
    </message>
    <message id="monday">
        <source></source>
        <translation>دوشنبه</translation>
    </message>
    <message id="tuesday">
        <source></source>
        <translation>سهشنبه</translation>
    </message>
    <message id="wednesday">
        <source></source>
        <translation>چهارشنبه</translation>
    </message>
    <message id="thursday">
        <source></source>
        <translation>پنجشنبه</translation>
    </message>
    <message id="friday">
        <source></source>
        <translation>جمعه</translation>
    </message>
    <message id="saturday">
        <source></source>
        <translation>شنبه</translation>
    </message>
    <message id="sunday">
        <source></source>
        <translation>یکشنبه</translation>
    </message>
    <message id="startTimeLabel">
        <source></source>
        <translation>زمان شروع</translation>
    </message>
    <message id="endTimeLabel">
        <source></source>
        <translation>زمان پایان</translation>
    </message>
    <message id="onDurationLabel">
        <source></source>
        <translation>مدت زمان روشن (دقیقه)</translation>
    </message>
    <message id="offDurationLabel">
        <source></source>
        <translation>مدت زمان خاموش (دقیقه)</translation>
    </message>
    <message id="deviceDisconnectMessage">
        <source></source>
        <translation>دستگاه خاموش خواهد شد اگر ارتباط قطع باشد و به این زمان برسد.
زمان را به دقیقه وارد کنید. مقدار پیشفرض 0 است. یعنی هرگز خاموش نشود.</translation>
    </message>
    <message id="changeDeviceDescription">
        <source></source>
        <translation>تغییر توضیحات دستگاه.</translation>
    </message>
    <message id="SchedulerButton">
        <source></source>
        <translation>زمانبند و تنظیمات آفلاین</translation>
    </message>
    <message id="yourDeviceDescription">
        <source></source>
        <translation>توضیحات دستگاه</translation>
    </message>
    <message id="deviceDisconnectHint">
        <source></source>
        <translation>خاموشی در صورت عدم ارتباط</translation>
    </message>
    <message id="timeZone">
        <source></source>
        <translation>منطقه زمانی </translation>
    </message>
    <message id="saveTimeout">
        <source></source>
        <translation>زعیره زمان خاموشی</translation>
    </message>
    <message id="saveDescription">
        <source></source>
        <translation>ذخیره توضیحات</translation>
    </message>
    <message id="saveWifiSettings">
        <source></source>
        <translation>ذخیره تنظیمات Wifi</translation>
    </message>
    <message id="refresh">
        <source></source>
        <translation>بروزرسانی</translation>
    </message>
    <message id="removeDevice">
        <source></source>
        <translation>حذف دستگاه</translation>
    </message>
    <message id="resetFactory">
        <source></source>
        <translation>باز نشانی تنظیمات کارخانه</translation>
    </message>
    <message id="updateFirmware">
        <source></source>
        <translation>برزرسانی سخت افزار</translation>
    </message>
    <message id="restartDevice">
        <source></source>
        <translation>بازنشانی دستگاه</translation>
    </message>
    <message id="saveTimeZone">
        <source></source>
        <translation>ذخیره منطقه زمانی</translation>
    </message>
    <message id="back">
        <source></source>
        <translation>بازگشت</translation>
    </message>
    <message id="switch1">
        <source></source>
        <translation>کلید1</translation>
    </message>
    <message id="switch2">
        <source></source>
        <translation>کلید2</translation>
    </message>
    <message id="switch3">
        <source></source>
        <translation>کلید3</translation>
    </message>
    <message id="disconnectAndReconnectPrompt">
        <source></source>
        <translation>از اتصال خود به اینترنت مظمئن شوید</translation>
    </message>
    <message id="Relay">
        <source></source>
        <translation>کلید</translation>
    </message>
    <message id="removeThisDeviceAlarm">
        <source></source>
        <translation>آی از حذف دستگاه اطمینان دارید?</translation>
    </message>
    <message id="connected">
        <source></source>
        <translation>متصل</translation>
    </message>
    <message id="disConnected">
        <source></source>
        <translation>قطع</translation>
    </message>
    <message id="currentPasswordHint">
        <source></source>
        <translation>رمز عبور فعلی خود را وارد کنید</translation>
    </message>
    <message id="deviceConnectionFailedPrompt">
        <source></source>
        <translation>ارتباط با دستگاه شکست خورد. لطفاً مطمئن شوید که به وایفای دستگاه متصل هستید.</translation>
    </message>
    <message id="wifiNotChangedOrEmpty">
        <source></source>
        <translation>شبکه وایفای تغییر نکرده یا خالی است. لطفاً نام شبکه و رمز عبور آن را وارد کنید.</translation>
    </message>
    <message id="wifiSettingsFailedNotAvailable">
        <source></source>
        <translation>تنظیمات وایفای شکست خورد. دستگاه در دسترس نیست یا درخواست را نمی‌پذیرد. لطفاً مطمئن شوید که به وایفای دستگاه متصل هستید و دوباره تلاش کنید.</translation>
    </message>
    <message id="wifiSettingsFailedPrompt">
        <source></source>
        <translation>تنظیمات وایفای شکست خورد. لطفاً مطمئن شوید که به وایفای دستگاه متصل هستید، نام شبکه و رمز عبور را بررسی کنید و دوباره تلاش کنید.</translation>
    </message>
    <message id="wifiSettingsSavedPrompt">
        <source></source>
        <translation>تنظیمات وایفای ارسال شد، اما دستگاه ذخیره شدن آن را تأیید نکرد. لطفاً از وایفای دستگاه قطع شوید و به اینترنت متصل شوید و سپس دکمه زیر را فشار دهید.</translation>
    </message>
    <message id="preferencesNotSaved">
        <source></source>
        <translation>تنظیمات شما در این رایانه ذخیره نشد و دفعه‌ی بعد باید دوباره وارد شوید. لطفاً بررسی کنید که پوشه‌ی تنظیمات برنامه قابل نوشتن باشد.</translation>
    </message>
    <message id="logoutNotSaved">
        <source></source>
        <translation>خروج از حساب در این رایانه ذخیره نشد و برنامه دفعه‌ی بعد با همین حساب باز می‌شود. لطفاً بررسی کنید که پوشه‌ی تنظیمات برنامه قابل نوشتن باشد و دوباره خارج شوید.</translation>
    </message>
    <message id="sessionEnded">
        <source></source>
        <translation>نشست شما به پایان رسید: ممکن است این حساب در جای دیگری دوباره وارد شده، مشخصاتش تغییر کرده یا ورود منقضی شده باشد. لطفاً دوباره وارد شوید.</translation>
    </message>
    <message id="connectingToServer">
        <source></source>
        <translation>در حال اتصال به سرور…</translation>
    </message>
    <message id="searchDevices">
        <source></source>
        <translation>جستجوی دستگاه</translation>
    </message>
    <message id="searchCount">
        <source></source>
        <translation>%1 از %2 دستگاه</translation>
    </message>
    <message id="searchNoDevices">
        <source></source>
        <translation>هیچ دستگاهی پیدا نشد</translation>
    </message>
    <message id="openNavigationMenu">
        <source></source>
        <translation>باز کردن منو</translation>
    </message>
    <message id="deviceNotInList">
        <source></source>
        <translation>این دستگاه دیگر در فهرست دستگاه‌های شما نیست.</translation>
    </message>
    <message id="wifiSettingsRefused">
        <source></source>
        <translation>دستگاه تنظیمات وایفای را نپذیرفت. لطفاً نام شبکه و رمز عبور را بررسی کنید و دوباره تلاش کنید.</translation>
    </message>
    <message id="deviceReplyIncomplete">
        <source></source>
        <translation>پاسخ دستگاه ناقص است: توکن، آدرس سخت‌افزاری یا شناسه‌ی تراشه‌ی آن را ندارد.</translation>
    </message>
    <message id="loading">
        <source></source>
        <translation>در حال بارگذاری</translation>
    </message>
    <message id="selectTime">
        <source></source>
        <translation>انتخاب زمان</translation>
    </message>
    <message id="hourLabel">
        <source></source>
        <translation>ساعت</translation>
    </message>
    <message id="minuteLabel">
        <source></source>
        <translation>دقیقه</translation>
    </message>
    <message id="amPmLabel">
        <source></source>
        <translation>قبل یا بعد از ظهر</translation>
    </message>
    <message id="boardWifiTitle">
        <source></source>
        <translation>وای‌فای خود دستگاه، برای اتصال هنگام فرمان‌های دستگاه:</translation>
    </message>
    <message id="searchBoardWifi">
        <source></source>
        <translation>جستجوی دوباره</translation>
    </message>
    <message id="boardWifiSearching">
        <source></source>
        <translation>در حال جستجوی وای‌فای دستگاه‌ها...</translation>
    </message>
    <message id="boardWifiNoneInRange">
        <source></source>
        <translation>وای‌فای هیچ دستگاهی در دسترس نیست. دستگاه را روشن کنید، نزدیک‌تر بیایید و دوباره جستجو کنید.</translation>
    </message>
    <message id="boardWifiListFailed">
        <source></source>
        <translation>فهرست وای‌فای دستگاه‌ها به دست نیامد: {reason}.</translation>
    </message>
    <message id="boardWifiNotChosen">
        <source></source>
        <translation>هیچ وای‌فای دستگاهی برای اتصال خودکار انتخاب نشده است.</translation>
    </message>
    <message id="boardWifiJoinFailed">
        <source></source>
        <translation>اتصال خودکار به {ssid} انجام نشد: {reason}.</translation>
    </message>
    <message id="boardWifiNotJoined">
        <source></source>
        <translation>اتصال خودکار به وای‌فای دستگاه انجام نشد: {reason}.</translation>
    </message>
    <message id="wifiNotAvailable">
        <source></source>
        <translation>اتصال به شبکه‌های وای‌فای روی این رایانه در دسترس نیست</translation>
    </message>
    <message id="wifiNoPermission">
        <source></source>
        <translation>سرویس شبکه این کار را به این برنامه اجازه نمی‌دهد</translation>
    </message>
    <message id="wifiNoAdapter">
        <source></source>
        <translation>این رایانه کارت وای‌فای ندارد</translation>
    </message>
    <message id="wifiNotInRange">
        <source></source>
        <translation>این شبکه در دسترس نیست</translation>
    </message>
    <message id="wifiJoinFailed">
        <source></source>
        <translation>اتصال به شبکه انجام نشد</translation>
    </message>
    <message id="wifiJoinTimedOut">
        <source></source>
        <translation>اتصال به شبکه بیش از حد طول کشید</translation>
    </message>
    <message id="trayOpen">
        <source></source>
        <translation>باز کردن پنجره</translation>
    </message>
    <message id="trayMore">
        <source></source>
        <translation>{count} دستگاه دیگر: باز کردن پنجره</translation>
    </message>
    <message id="trayBoardOffline">
        <source></source>
        <translation>{name} (آفلاین)</translation>
    </message>
    <message id="trayNotifications">
        <source></source>
        <translation>اعلان قطع و وصل دستگاه‌ها</translation>
    </message>
    <message id="trayCloseToTray">
        <source></source>
        <translation>ماندن در سینی سیستم پس از بستن پنجره</translation>
    </message>
    <message id="trayAutostart">
        <source></source>
        <translation>اجرا همراه با شروع سیستم</translation>
    </message>
    <message id="trayQuit">
        <source></source>
        <translation>خروج از برنامه</translation>
    </message>
    <message id="boardOffline">
        <source></source>
        <translation>{name} آفلاین شد</translation>
    </message>
    <message id="boardOnline">
        <source></source>
        <translation>{name} دوباره آنلاین شد</translation>
    </message>
    <message id="boardsOffline">
        <source></source>
        <translation>{count} دستگاه آفلاین شدند</translation>
    </message>
    <message id="boardsOnline">
        <source></source>
        <translation>{count} دستگاه دوباره آنلاین شدند</translation>
    </message>
    <message id="settingNotSaved">
        <source></source>
        <translation>تنظیم ذخیره نشد: فایل settings.ini نوشته نشد.</translation>
    </message>
    <message id="autostartNotChanged">
        <source></source>
        <translation>اجرا همراه با شروع سیستم تغییر نکرد: ورودی شروع خودکار نوشته نشد.</translation>
    </message>
    <message id="sceneSwitchedCount">
        <source></source>
        <translation>{done} از {count} رله به حالت سناریو درآمد</translation>
    </message>
    <message id="sceneBoardOffline">
        <source></source>
        <translation>{name} آفلاین است</translation>
    </message>
    <message id="sceneRelayGone">
        <source></source>
        <translation>{relay} از {board} دیگر در حساب نیست</translation>
    </message>
    <message id="sceneNotConfirmed">
        <source></source>
        <translation>تغییر {relay} از {board} به‌موقع تأیید نشد</translation>
    </message>
    <message id="sceneChannelDown">
        <source></source>
        <translation>اتصال به سرور برقرار نیست</translation>
    </message>
    <message id="sceneSessionEnded">
        <source></source>
        <translation>نشست به پایان رسید</translation>
    </message>
    <message id="sceneMoreProblems">
        <source></source>
        <translation>و {count} مورد دیگر</translation>
    </message>
    <message id="scenes">
        <source></source>
        <translation>سناریوها</translation>
    </message>
    <message id="sceneNew">
        <source></source>
        <translation>سناریوی تازه</translation>
    </message>
    <message id="sceneNone">
        <source></source>
        <translation>هنوز سناریویی نیست. سناریو چند رله را روی چند برد یک‌جا روشن یا خاموش می‌کند.</translation>
    </message>
    <message id="sceneRelayCount">
        <source></source>
        <translation>{count} رله</translation>
    </message>
    <message id="sceneRun">
        <source></source>
        <translation>اجرا</translation>
    </message>
    <message id="sceneRunNamed">
        <source></source>
        <translation>اجرای {name}</translation>
    </message>
    <message id="sceneEdit">
        <source></source>
        <translation>ویرایش</translation>
    </message>
    <message id="sceneEditNamed">
        <source></source>
        <translation>ویرایش {name}</translation>
    </message>
    <message id="sceneDelete">
        <source></source>
        <translation>حذف</translation>
    </message>
    <message id="sceneDeleteNamed">
        <source></source>
        <translation>حذف {name}</translation>
    </message>
    <message id="sceneRunning">
        <source></source>
        <translation>در حال اجرا…</translation>
    </message>
    <message id="sceneNameLabel">
        <source></source>
        <translation>نام سناریو</translation>
    </message>
    <message id="sceneFilterRelays">
        <source></source>
        <translation>جستجوی دستگاه یا رله</translation>
    </message>
    <message id="sceneChosenCount">
        <source></source>
        <translation>{count} رله انتخاب شده؛ {shown} از {all} رله نمایش داده می‌شود</translation>
    </message>
    <message id="sceneTakeCurrent">
        <source></source>
        <translation>گرفتن حالت‌های فعلی</translation>
    </message>
    <message id="sceneRelays">
        <source></source>
        <translation>رله‌ها</translation>
    </message>
    <message id="sceneChooseRelay">
        <source></source>
        <translation>افزودن {relay} از {board}</translation>
    </message>
    <message id="sceneTargetOn">
        <source></source>
        <translation>حالت {relay} در سناریو</translation>
    </message>
    <message id="sceneStateOn">
        <source></source>
        <translation>روشن</translation>
    </message>
    <message id="sceneStateOff">
        <source></source>
        <translation>خاموش</translation>
    </message>
    <message id="sceneRelayGoneMark">
        <source></source>
        <translation>{name}: دیگر در حساب نیست</translation>
    </message>
    <message id="sceneSave">
        <source></source>
        <translation>ذخیرهٔ سناریو</translation>
    </message>
    <message id="sceneNameEmpty">
        <source></source>
        <translation>برای سناریو نامی بنویسید.</translation>
    </message>
    <message id="sceneNameTaken">
        <source></source>
        <translation>سناریوی دیگری همین نام را دارد.</translation>
    </message>
    <message id="sceneNoRelays">
        <source></source>
        <translation>دست‌کم یک رله انتخاب کنید.</translation>
    </message>
    <message id="sceneNotSaved">
        <source></source>
        <translation>سناریوها ذخیره نشدند: فایل آن‌ها در پوشهٔ تنظیمات نوشته نشد.</translation>
    </message>
    <message id="sceneFileDamaged">
        <source></source>
        <translation>سناریوهای ذخیره‌شده خوانده نشدند؛ فایل خراب با نام {file} نگه داشته شد.</translation>
    </message>
    <message id="sceneFileUnreadable">
        <source></source>
        <translation>سناریوهای ذخیره‌شده خوانده نمی‌شوند ({file})؛ تا خوانده نشوند چیزی روی آن‌ها ذخیره نمی‌شود.</translation>
    </message>
    <message id="sceneOutcomeNotice">
        <source></source>
        <translation>{name}: {outcome}</translation>
    </message>
</context>
</TS>
