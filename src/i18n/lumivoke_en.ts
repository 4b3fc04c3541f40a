<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name></name>
    <message id="otherLanguage">
        <source></source>
        <translation>فارسی</translation>
    </message>
    <message id="backTooltip">
        <source></source>
        <translation>Back</translation>
    </message>
    <message id="addDevice">
        <source></source>
        <translation>Add the device</translation>
    </message>
    <message id="fillNetworkWifi">
        <source></source>
        <translation>Please fill the network Wifi.</translation>
    </message>
    <message id="usernameLabel">
        <source></source>
        <translation>Username</translation>
    </message>
    <message id="usernameEmpty">
        <source></source>
        <translation>Username is empty</translation>
    </message>
    <message id="passwordLabel">
        <source></source>
        <translation>Password</translation>
    </message>
    <message id="passwordEmpty">
        <source></source>
        <translation>Password is empty</translation>
    </message>
    <message id="saveNetworkWifi">
        <source></source>
        <translation>Save Network Wifi</translation>
    </message>
    <message id="verifyDevice">
        <source></source>
        <translation>Verify Device</translation>
    </message>
    <message id="deviceVerified">
        <source></source>
        <translation>Device verified successfully</translation>
    </message>
    <message id="currentPasswordLabel">
        <source></source>
        <translation>Current Password</translation>
    </message>
    <message id="currentPasswordEmpty">
        <source></source>
        <translation>Current Password is empty</translation>
    </message>
    <message id="newPasswordLabel">
        <source></source>
        <translation>New Password</translation>
    </message>
    <message id="newPasswordEmpty">
        <source></source>
        <translation>New Password is empty</translation>
    </message>
    <message id="confirmNewPasswordLabel">
        <source></source>
        <translation>Confirm New Password</translation>
    </message>
    <message id="confirmNewPasswordEmpty">
        <source></source>
        <translation>Confirm New Password is empty</translation>
    </message>
    <message id="passwordsCannotBeEmpty">
        <source></source>
        <translation>Passwords cannot be empty</translation>
    </message>
    <message id="passwordChangedSuccessfully">
        <source></source>
        <translation>Password changed successfully</translation>
    </message>
    <message id="saveButton">
        <source></source>
        <translation>Save</translation>
    </message>
    <message id="emailLabel">
        <source></source>
        <translation>Email</translation>
    </message>
    <message id="emailEmpty">
        <source></source>
        <translation>Email is empty</translation>
    </message>
    <message id="phoneLabel">
        <source></source>
        <translation>Phone</translation>
    </message>
    <message id="phoneEmpty">
        <source></source>
        <translation>Phone is empty</translation>
    </message>
    <message id="sendVerificationCode">
        <source></source>
        <translation>Send Verification Code</translation>
    </message>
    <message id="ok">
        <source></source>
        <translation>OK</translation>
    </message>
    <message id="cancel">
        <source></source>
        <translation>Cancel</translation>
    </message>
    <message id="selectOption">
        <source></source>
        <translation>Select an option</translation>
    </message>
    <message id="pleaseSelectOption">
        <source></source>
        <translation>Please select an option</translation>
    </message>
    <message id="updateDevice">
        <source></source>
        <translation>Update Device</translation>
    </message>
    <message id="devices">
        <source></source>
        <translation>Devices</translation>
    </message>
    <message id="changePassword">
        <source></source>
        <translation>Change Password</translation>
    </message>
    <message id="profile">
        <source></source>
        <translation>Profile</translation>
    </message>
    <message id="logout">
        <source></source>
        <translation>Logout</translation>
    </message>
    <message id="login">
        <source></source>
        <translation>Login</translation>
    </message>
    <message id="register">
        <source></source>
        <translation>Register</translation>
    </message>
    <message id="forgetPassword">
        <source></source>
        <translation>Forget Password</translation>
    </message>
    <message id="downloadWindowsApp">
        <source></source>
        <translation>Download Windows Application</translation>
    </message>
    <message id="downloadAndroidApp">
        <source></source>
        <translation>Download Android Application</translation>
    </message>
    <message id="recoveryEmailSent">
        <source></source>
        <translation>The recovery email has been sent to your email. Please put the sent code here.</translation>
    </message>
    <message id="pinCodeEmpty">
        <source></source>
        <translation>Pin code is empty</translation>
    </message>
    <message id="pinCodeVerified">
        <source></source>
        <translation>Pin code is Ok. Please change your password.</translation>
    </message>
    <message id="verifyPinCode">
        <source></source>
        <translation>Verify Pin Code</translation>
    </message>
    <message id="invalidCredentials">
        <source></source>
        <translation>Username or password is empty.</translation>
    </message>
    <message id="registerSuccess">
        <source></source>
        <translation>Register</translation>
    </message>
    <message id="error">
        <source></source>
        <translation>Error</translation>
    </message>
    <message id="valueCannotBeEmpty">
        <source></source>
        <translation>Value cannot be empty.</translation>
    </message>
    <message id="invalidTimeZone">
        <source></source>
        <translation>Invalid Time Zone</translation>
    </message>
    <message id="invalidTimeZoneMessage">
        <source></source>
        <translation>The time zone format is invalid. Please enter a value in the format HH:MM or -HH:MM, e.g., +03:30 or -03:30.</translation>
    </message>
    <message id="success">
        <source></source>
        <translation>Success</translation>
    </message>
    <message id="timeZoneSaved">
        <source></source>
        <translation>Time zone saved successfully.</translation>
    </message>
    <message id="failedToSaveTimeZone">
        <source></source>
        <translation>Failed to save time zone.</translation>
    </message>
    <message id="connectionIssue">
        <source></source>
        <translation>Connection issue. Please ensure the device is connected.</translation>
    </message>
    <message id="disconnectedFromWifi">
        <source></source>
        <translation>Disconnected from WiFi.</translation>
    </message>
    <message id="note">
        <source></source>
        <translation>Note</translation>
    </message>
    <message id="updateDeviceConfirmation">
        <source></source>
        <translation>If you continue your device needs to be restarted. You should first download the firmware file from support website.</translation>
    </message>
    <message id="downloadFirmwareWarning">
        <source></source>
        <translation>Are you sure to update the device?</translation>
    </message>
    <message id="fieldsCannotBeEmpty">
        <source></source>
        <translation>Fields cannot be empty.</translation>
    </message>
    <message id="profileSavedSuccessfully">
        <source></source>
        <translation>Profile saved successfully.</translation>
    </message>
    <message id="pleaseConfirm">
        <source></source>
        <translation>Please confirm</translation>
    </message>
    <message id="exitAppConfirmation">
        <source></source>
        <translation>Do you want to exit the app?</translation>
    </message>
    <message id="no">
        <source></source>
        <translation>No</translation>
    </message>
    <message id="yes">
        <source></source>
        <translation>Yes</translation>
    </message>
    <message id="restartTitle">
        <source></source>
        <translation>Restart</translation>
    </message>
    <message id="restartConfirmation">
        <source></source>
        <translation>Are you sure to restart the device?</translation>
    </message>
    <message id="errorTitle">
        <source></source>
        <translation>Error</translation>
    </message>
    <message id="successTitle">
        <source></source>
        <translation>Success</translation>
    </message>
    <message id="restartSuccess">
        <source></source>
        <translation>Device restarted successfully</translation>
    </message>
    <message id="communicationFailed">
        <source></source>
        <translation>Device communication failed</translation>
    </message>
    <message id="addDeviceFailed">
        <source></source>
        <translation>Adding the device failed. Please try again.</translation>
    </message>
    <message id="internetConnectionFailed">
        <source></source>
        <translation>The internet connection is not OK.</translation>
    </message>
    <message id="codeSentPrompt">
        <source></source>
        <translation>A code has been sent to your new email. Please type it here.</translation>
    </message>
    <message id="verifyCodeLabel">
        <source></source>
        <translation>Verify Code</translation>
    </message>
    <message id="verifyCodeEmpty">
        <source></source>
        <translation>Verify Code is empty</translation>
    </message>
    <message id="resetFactoryTitle">
        <source></source>
        <translation>Reset factory</translation>
    </message>
    <message id="resetFactoryConfirmation">
        <source></source>
        <translation>Are you sure to reset factory the device?</translation>
    </message>
    <message id="resetFactorySuccess">
        <source></source>
        <translation>Reset factory done.</translation>
    </message>
    <message id="valueShouldBeNumber">
        <source></source>
        <translation>Value should be a number.</translation>
    </message>
    <message id="connectionFailed">
        <source></source>
        <translation>Connection to device is not OK. Please make sure you have connected to device wifi.</translation>
    </message>
    <message id="timeoutSavedSuccess">
        <source></source>
        <translation>Timeout saved successfully.</translation>
    </message>
    <message id="deviceConnectionFailed">
        <source></source>
        <translation>The device connection failed.</translation>
    </message>
    <message id="usingPlatformNotSupported">
        <source></source>
        <translation>You&apos;re using {PlatformName}. This section just works in Android or iOS or Windows app.</translation>
    </message>
    <message id="loginFailed">
        <source></source>
        <translation>Login failed.</translation>
    </message>
    <message id="wifiSettingsSaved">
        <source></source>
        <translation>Wifi settings saved.</translation>
    </message>
    <message id="wifiSettingsSavedDisconnect">
        <source></source>
        <translation>Wifi settings saved. Please disconnect from device wifi and connect to the internet then press the button below.</translation>
    </message>
    <message id="wifiSettingsFailed">
        <source></source>
        <translation>Wifi settings failed. The device is not available. Make sure your wifi is on and try again.</translation>
    </message>
    <message id="networkWifiNotChanged">
        <source></source>
        <translation>Network Wifi is not changed or are empty.</translation>
    </message>
    <message id="deviceManager">
        <source></source>
        <translation>DeviceManager</translation>
    </message>
    <message id="uploadSuccess">
        <source></source>
        <translation>File uploaded successfully</translation>
    </message>
    <message id="uploadFailed">
        <source></source>
        <translation>Failed to upload file. Response status: {statusCode}</translation>
    </message>
    <message id="usernameOrPasswordEmpty">
        <source></source>
        <translation>Username or password is empty.</translation>
    </message>
    <message id="usernameOrPasswordWrong">
        <source></source>
        <translation>Username or password is wrong.</translation>
    </message>
    <message id="connectionNotOk">
        <source></source>
        <translation>Connection is not OK.</translation>
    </message>
    <message id="settingsUpdateSuccess">
        <source></source>
        <translation>Device settings updated successfully.</translation>
    </message>
    <message id="internetDisconnected">
        <source></source>
        <translation>Your internet connection is disconnected.</translation>
    </message>
    <message id="deviceDetail">
        <source></source>
        <translation>DeviceDetail</translation>
    </message>
    <message id="platformNotSupported">
        <source></source>
        <translation>You&apos;re using {PlatformName}. This section only works on Android, iOS, or Windows apps.</translation>
    </message>
    <message id="newDevice">
        <source></source>
        <translation>NewDevice</translation>
    </message>
    <message id="deviceOfflineError">
        <source></source>
        <translation>Your device is not online. Please try again.</translation>
    </message>
    <message id="contextNotSetError">
        <source></source>
        <translation>Context is not set yet.</translation>
    </message>
    <message id="noteTitle">
        <source></source>
        <translation>Note</translation>
    </message>
    <message id="connectToDeviceWifi">
        <source></source>
        <translation>Please make sure you have connected to device wifi. It starts with lumivoke_ and the password is {_DeviceWifiPass}</translation>
    </message>
    <message id="useOnAndroidOrIOS">
        <source></source>
        <translation>Please use this just by Android or IOS or Windows application.</translation>
    </message>
    <message id="multipleDevicesFound">
        <source></source>
        <translation>It seems you have more than one of this device. Please turn off the others.</translation>
    </message>
    <message id="deviceNotFound">
        <source></source>
        <translation>Device was not found. Make sure you are near the device and it is on.</translation>
    </message>
    <message id="appTitle">
        <source></source>
        <translation>Lumivoke Smart Home</translation>
    </message>
    <message id="unnamedRelay">
        <source></source>
        <translation>Unnamed Relay</translation>
    </message>
    <message id="defaultDuration">
        <source></source>
        <translation>0</translation>
    </message>
    <message id="selectAtLeastOneDayError">
        <source></source>
        <translation>At least one day should be selected for each section.</translation>
    </message>
    <message id="startTimeEndTimeMandatoryError">
        <source></source>
        <translation>Start Time and End Time are mandatory for each section.</translation>
    </message>
    <message id="endTimeAfterStartTimeError">
        <source></source>
        <translation>End Time should be greater than Start Time.</translation>
    </message>
    <message id="onDurationValidNumberError">
        <source></source>
        <translation>On Duration must be a valid number greater than 1 or 0.</translation>
    </message>
    <message id="offDurationValidNumberError">
        <source></source>
        <translation>Off Duration must be a valid number greater than 1 or 0.</translation>
    </message>
    <message id="okButton">
        <source></source>
        <translation>OK</translation>
    </message>
    <message id="schedulerScreenTitle">
        <source></source>
        <translation>Scheduler Screen</translation>
    </message>
    <message id="cancelButton">
        <source></source>
        <translation>Cancel</translation>
    </message>
    <message id="enableRelay">
        <source></source>
        <translation>Enable {name}</translation>
    </message>
    <message id="monday">
        <source></source>
        <translation>Mon</translation>
    </message>
    <message id="tuesday">
        <source></source>
        <translation>Tue</translation>
    </message>
    <message id="wednesday">
        <source></source>
        <translation>Wed</translation>
    </message>
    <message id="thursday">
        <source></source>
        <translation>Thu</translation>
    </message>
    <message id="friday">
        <source></source>
        <translation>Fri</translation>
    </message>
    <message id="saturday">
        <source></source>
        <translation>Sat</translation>
    </message>
    <message id="sunday">
        <source></source>
        <translation>Sun</translation>
    </message>
    <message id="startTimeLabel">
        <source></source>
        <translation>Start Time</translation>
    </message>
    <message id="endTimeLabel">
        <source></source>
        <translation>End Time</translation>
    </message>
    <message id="onDurationLabel">
        <source></source>
        <translation>On Duration (minutes)</translation>
    </message>
    <message id="offDurationLabel">
        <source></source>
        <translation>Off Duration (minutes)</translation>
    </message>
    <message id="deviceDisconnectMessage">
        <source></source>
        <translation>Device will be turned off if it is disconnected until this time.
Enter the time in minutes. The default is 0. It means never turn off.</translation>
    </message>
    <message id="changeDeviceDescription">
        <source></source>
        <translation>Change device description.</translation>
    </message>
    <message id="SchedulerButton">
        <source></source>
        <translation>Offline settings and scheduler</translation>
    </message>
    <message id="yourDeviceDescription">
        <source></source>
        <translation>Your Device Description</translation>
    </message>
    <message id="deviceDisconnectHint">
        <source></source>
        <translation>Disconection timeout</translation>
    </message>
    <message id="timeZone">
        <source></source>
        <translation>Timezone</translation>
    </message>
    <message id="saveTimeout">
        <source></source>
        <translation>Save Timeout</translation>
    </message>
    <message id="saveDescription">
        <source></source>
        <translation>Save Description</translation>
    </message>
    <message id="saveWifiSettings">
        <source></source>
        <translation>Save Network Wifi Settings</translation>
    </message>
    <message id="refresh">
        <source></source>
        <translation>Refresh</translation>
    </message>
    <message id="removeDevice">
        <source></source>
        <translation>Remove This Device</translation>
    </message>
    <message id="resetFactory">
        <source></source>
        <translation>Reset Factory</translation>
    </message>
    <message id="updateFirmware">
        <source></source>
        <translation>Uload Update firmware</translation>
    </message>
    <message id="restartDevice">
        <source></source>
        <translation>Restart Device</translation>
    </message>
    <message id="saveTimeZone">
        <source></source>
        <translation>Save Timezone</translation>
    </message>
    <message id="back">
        <source></source>
        <translation>Back</translation>
    </message>
    <message id="switch1">
        <source></source>
        <translation>Switch1</translation>
    </message>
    <message id="switch2">
        <source></source>
        <translation>Switch2</translation>
    </message>
    <message id="switch3">
        <source></source>
        <translation>Switch3</translation>
    </message>
    <message id="disconnectAndReconnectPrompt">
        <source></source>
        <translation>Make sure you have connected to internet</translation>
    </message>
    <message id="Relay">
        <source></source>
        <translation>Relay</translation>
    </message>
    <message id="removeThisDeviceAlarm">
        <source></source>
        <translation>Are you sure to remove the device?</translation>
    </message>
    <message id="connected">
        <source></source>
        <translation>Connected</translation>
    </message>
    <message id="disConnected">
        <source></source>
        <translation>Disconnected</translation>
    </message>
    <message id="currentPasswordHint">
        <source></source>
        <translation>Enter your current password</translation>
    </message>
    <message id="deviceConnectionFailedPrompt">
        <source></source>
        <translation>The device connection failed. Please make sure you have connected to device wifi.</translation>
    </message>
    <message id="wifiNotChangedOrEmpty">
        <source></source>
        <translation>Network Wifi is not changed or is empty. Please enter the network name and password.</translation>
    </message>
    <message id="wifiSettingsFailedNotAvailable">
        <source></source>
        <translation>Wifi settings failed. The device is not available or does not accept the request. Please make sure you have connected to device wifi and try again.</translation>
    </message>
    <message id="wifiSettingsFailedPrompt">
        <source></source>
        <translation>Wifi settings failed. Please make sure you have connected to device wifi, check the network name and password and try again.</translation>
    </message>
    <message id="wifiSettingsSavedPrompt">
        <source></source>
        <translation>Wifi settings were sent, but the device did not confirm them. Please disconnect from device wifi and connect to the internet then press the button below.</translation>
    </message>
    <message id="preferencesNotSaved">
        <source></source>
        <translation>Your settings could not be saved on this computer, so you will need to sign in again next time. Please check that the app&apos;s settings folder can be written.</translation>
    </message>
    <message id="logoutNotSaved">
        <source></source>
        <translation>Signing out could not be saved on this computer: the app will open signed in to this account next time. Please check that the app&apos;s settings folder can be written and sign out again.</translation>
    </message>
    <message id="sessionEnded">
        <source></source>
        <translation>Your session has ended: this account was signed in again elsewhere, its details were changed, or the sign-in expired. Please sign in again.</translation>
    </message>
    <message id="connectingToServer">
        <source></source>
        <translation>Connecting to the server...</translation>
    </message>
    <message id="searchDevices">
        <source></source>
        <translation>Search devices</translation>
    </message>
    <message id="searchCount">
        <source></source>
        <translation>%1 of %2 devices</translation>
    </message>
    <message id="searchNoDevices">
        <source></source>
        <translation>No device matches the search</translation>
    </message>
    <message id="openNavigationMenu">
        <source></source>
        <translation>Open navigation menu</translation>
    </message>
    <message id="deviceNotInList">
        <source></source>
        <translation>This device is no longer in your list of devices.</translation>
    </message>
    <message id="wifiSettingsRefused">
        <source></source>
        <translation>The device did not accept the Wifi settings. Please check the network name and password and try again.</translation>
    </message>
    <message id="deviceReplyIncomplete">
        <source></source>
        <translation>The device&apos;s answer is incomplete: it lacks its token, MAC address or chip identifier.</translation>
    </message>
    <message id="loading">
        <source></source>
        <translation>Loading</translation>
    </message>
    <message id="selectTime">
        <source></source>
        <translation>Select time</translation>
    </message>
    <message id="hourLabel">
        <source></source>
        <translation>Hour</translation>
    </message>
    <message id="minuteLabel">
        <source></source>
        <translation>Minute</translation>
    </message>
    <message id="amPmLabel">
        <source></source>
        <translation>Before or after noon</translation>
    </message>
    <message id="boardWifiTitle">
        <source></source>
        <translation>The board&apos;s own Wi-Fi, to join for the board&apos;s commands:</translation>
    </message>
    <message id="searchBoardWifi">
        <source></source>
        <translation>Search again</translation>
    </message>
    <message id="boardWifiSearching">
        <source></source>
        <translation>Searching for the boards&apos; Wi-Fi...</translation>
    </message>
    <message id="boardWifiNoneInRange">
        <source></source>
        <translation>No board&apos;s Wi-Fi is in range. Turn the board on, come closer and search again.</translation>
    </message>
    <message id="boardWifiListFailed">
        <source></source>
        <translation>The boards&apos; Wi-Fi could not be listed: {reason}.</translation>
    </message>
    <message id="boardWifiNotChosen">
        <source></source>
        <translation>No board&apos;s Wi-Fi was chosen to join automatically.</translation>
    </message>
    <message id="boardWifiJoinFailed">
        <source></source>
        <translation>Could not join {ssid} automatically: {reason}.</translation>
    </message>
    <message id="boardWifiNotJoined">
        <source></source>
        <translation>The board&apos;s Wi-Fi could not be joined automatically: {reason}.</translation>
    </message>
    <message id="wifiNotAvailable">
        <source></source>
        <translation>joining Wi-Fi networks is not available on this computer</translation>
    </message>
    <message id="wifiNoPermission">
        <source></source>
        <translation>the network service does not allow this program to do it</translation>
    </message>
    <message id="wifiNoAdapter">
        <source></source>
        <translation>this computer has no Wi-Fi adapter</translation>
    </message>
    <message id="wifiNotInRange">
        <source></source>
        <translation>the network is not in range</translation>
    </message>
    <message id="wifiJoinFailed">
        <source></source>
        <translation>joining the network failed</translation>
    </message>
    <message id="wifiJoinTimedOut">
        <source></source>
        <translation>joining the network took too long</translation>
    </message>
    <message id="trayOpen">
        <source></source>
        <translation>Open the window</translation>
    </message>
    <message id="trayMore">
        <source></source>
        <translation>{count} more boards: open the window</translation>
    </message>
    <message id="trayBoardOffline">
        <source></source>
        <translation>{name} (offline)</translation>
    </message>
    <message id="trayNotifications">
        <source></source>
        <translation>Notify when a board goes offline or comes back</translation>
    </message>
    <message id="trayCloseToTray">
        <source></source>
        <translation>Keep running in the tray when the window is closed</translation>
    </message>
    <message id="trayAutostart">
        <source></source>
        <translation>Start with the system</translation>
    </message>
    <message id="trayQuit">
        <source></source>
        <translation>Quit</translation>
    </message>
    <message id="boardOffline">
        <source></source>
        <translation>{name} is offline</translation>
    </message>
    <message id="boardOnline">
        <source></source>
        <translation>{name} is back online</translation>
    </message>
    <message id="boardsOffline">
        <source></source>
        <translation>{count} boards are offline</translation>
    </message>
    <message id="boardsOnline">
        <source></source>
        <translation>{count} boards are back online</translation>
    </message>
    <message id="settingNotSaved">
        <source></source>
        <translation>The setting was not saved: settings.ini could not be written.</translation>
    </message>
    <message id="autostartNotChanged">
        <source></source>
        <translation>Start with the system was not changed: its start-up entry could not be written.</translation>
    </message>
    <message id="sceneSwitchedCount">
        <source></source>
        <translation>{done} of {count} switched</translation>
    </message>
    <message id="sceneBoardOffline">
        <source></source>
        <translation>{name} is offline</translation>
    </message>
    <message id="sceneRelayGone">
        <source></source>
        <translation>{relay} of {board} is no longer on the account</translation>
    </message>
    <message id="sceneNotConfirmed">
        <source></source>
        <translation>{relay} of {board} was not confirmed in time</translation>
    </message>
    <message id="sceneChannelDown">
        <source></source>
        <translation>no connection to the cloud</translation>
    </message>
    <message id="sceneSessionEnded">
        <source></source>
        <translation>the session ended</translation>
    </message>
    <message id="sceneMoreProblems">
        <source></source>
        <translation>and {count} more</translation>
    </message>
    <message id="scenes">
        <source></source>
        <translation>Scenes</translation>
    </message>
    <message id="sceneNew">
        <source></source>
        <translation>New scene</translation>
    </message>
    <message id="sceneNone">
        <source></source>
        <translation>No scenes yet. A scene switches several relays on several boards at once.</translation>
    </message>
    <message id="sceneRelayCount">
        <source></source>
        <translation>Relays: {count}</translation>
    </message>
    <message id="sceneRun">
        <source></source>
        <translation>Run</translation>
    </message>
    <message id="sceneRunNamed">
        <source></source>
        <translation>Run {name}</translation>
    </message>
    <message id="sceneEdit">
        <source></source>
        <translation>Edit</translation>
    </message>
    <message id="sceneEditNamed">
        <source></source>
        <translation>Edit {name}</translation>
    </message>
    <message id="sceneDelete">
        <source></source>
        <translation>Delete</translation>
    </message>
    <message id="sceneDeleteNamed">
        <source></source>
        <translation>Delete {name}</translation>
    </message>
    <message id="sceneRunning">
        <source></source>
        <translation>Running…</translation>
    </message>
    <message id="sceneNameLabel">
        <source></source>
        <translation>Scene name</translation>
    </message>
    <message id="sceneFilterRelays">
        <source></source>
        <translation>Find a board or relay</translation>
    </message>
    <message id="sceneChosenCount">
        <source></source>
        <translation>{count} chosen; {shown} of {all} relays shown</translation>
    </message>
    <message id="sceneTakeCurrent">
        <source></source>
        <translation>Take current states</translation>
    </message>
    <message id="sceneRelays">
        <source></source>
        <translation>Relays</translation>
    </message>
    <message id="sceneChooseRelay">
        <source></source>
        <translation>Include {relay} of {board}</translation>
    </message>
    <message id="sceneTargetOn">
        <source></source>
        <translation>State of {relay} in the scene</translation>
    </message>
    <message id="sceneStateOn">
        <source></source>
        <translation>On</translation>
    </message>
    <message id="sceneStateOff">
        <source></source>
        <translation>Off</translation>
    </message>
    <message id="sceneRelayGoneMark">
        <source></source>
        <translation>{name}: no longer on the account</translation>
    </message>
    <message id="sceneSave">
        <source></source>
        <translation>Save scene</translation>
    </message>
    <message id="sceneNameEmpty">
        <source></source>
        <translation>Give the scene a name.</translation>
    </message>
    <message id="sceneNameTaken">
        <source></source>
        <translation>Another scene already has this name.</translation>
    </message>
    <message id="sceneNoRelays">
        <source></source>
        <translation>Choose at least one relay.</translation>
    </message>
    <message id="sceneNotSaved">
        <source></source>
        <translation>The scenes could not be saved: their file in the settings folder could not be written.</translation>
    </message>
    <message id="sceneFileDamaged">
        <source></source>
        <translation>The saved scenes could not be read; the damaged file was kept as {file}.</translation>
    </message>
    <message id="sceneFileUnreadable">
        <source></source>
        <translation>The saved scenes cannot be read ({file}); nothing is saved over them until they can be.</translation>
    </message>
    <message id="sceneOutcomeNotice">
        <source></source>
        <translation>{name}: {outcome}</translation>
    </message>
</context>
</TS>
