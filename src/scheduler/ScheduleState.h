#pragma once

#include "core/StateFields.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The selected board's relay schedules as last fetched, one record per relay.
class ScheduleState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the home page state")

    LV_FIELD(QVariantList, relaySchedules, RelaySchedules)

public:
    using ScreenState::ScreenState;
};
