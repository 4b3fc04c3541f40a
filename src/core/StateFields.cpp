/*
 * Resets fields through Qt's property system, so a screen state needs no list of its fields.
 */
#include "core/StateFields.h"

#include <QMetaProperty>

void ScreenState::resetFields()
{
    const QMetaObject *meta = metaObject();
    // Skips the properties of ScreenState and QObject.
    for (int i = ScreenState::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (!property.isResettable() || (property.metaType().flags() & QMetaType::PointerToQObject))
            continue;
        property.reset(this);
    }
}
