/*
 * Registers the QML types through a one-time static initialiser, then adds the import path to each
 * engine passed in.
 */
#include "app/QmlModules.h"

#include <QQmlEngine>

// Generated with each QML module.
void qml_register_types_Lumivoke_Core();
void qml_register_types_Lumivoke_Controls();
void qml_register_types_Lumivoke_Account();
void qml_register_types_Lumivoke_Devices();
void qml_register_types_Lumivoke_Scheduler();
void qml_register_types_Lumivoke();

void addQmlModules(QQmlEngine &engine)
{
    // Runs on the first call only, even if threads race; a second engine gets just the import
    // path.
    static const bool registered = [] {
        qml_register_types_Lumivoke_Core();
        qml_register_types_Lumivoke_Controls();
        qml_register_types_Lumivoke_Account();
        qml_register_types_Lumivoke_Devices();
        qml_register_types_Lumivoke_Scheduler();
        qml_register_types_Lumivoke();
        return true;
    }();
    // Only the initialiser's side effect matters; the value is never read.
    Q_UNUSED(registered)
    engine.addImportPath(QStringLiteral("qrc:/"));
}
