#pragma once

#include <QObject>

namespace Lumivoke {
Q_NAMESPACE

// The screens of the page. `None` is shown until the stored state has been read.
enum class Screen {
    None,
    Login,
    Registration,
    Recovery,
    DeviceList,
    DeviceDetail,
    NewDevice,
    Profile,
    ChangePassword,
    Scenes,
};
Q_ENUM_NS(Screen)

} // namespace Lumivoke

using Lumivoke::Screen;
