'''The desktop's tray for the tests: an org.kde.StatusNotifierWatcher that has a host (so programs show
their icons) and keeps the items that register, in the order they came.

Loaded by python3-dbusmock as a template: /usr/bin/python3 -m dbusmock --template <this file>
'''

import dbus

BUS_NAME = 'org.kde.StatusNotifierWatcher'
MAIN_OBJ = '/StatusNotifierWatcher'
MAIN_IFACE = 'org.kde.StatusNotifierWatcher'
SYSTEM_BUS = False


def register_item(self, service):
    # An item names its bus name (its object then is /StatusNotifierItem) or its object path.
    item = service if service.startswith('/') else service + '/StatusNotifierItem'
    items = list(self.Get(MAIN_IFACE, 'RegisteredStatusNotifierItems'))
    items.append(item)
    self.UpdateProperties(MAIN_IFACE, {'RegisteredStatusNotifierItems': dbus.Array(items, signature='s')})
    self.EmitSignal(MAIN_IFACE, 'StatusNotifierItemRegistered', 's', [item])


def load(mock, _parameters):
    mock.AddProperties(MAIN_IFACE, dbus.Dictionary({
        'IsStatusNotifierHostRegistered': dbus.Boolean(True),
        'ProtocolVersion': dbus.Int32(0),
        'RegisteredStatusNotifierItems': dbus.Array([], signature='s'),
    }, signature='sv'))
    mock.AddMethods(MAIN_IFACE, [
        ('RegisterStatusNotifierHost', 's', '', ''),
        ('RegisterStatusNotifierItem', 's', '', register_item),
    ])
