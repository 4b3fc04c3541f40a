'''The desktop's tray for the tests: an org.kde.StatusNotifierWatcher that has a host (so programs show
their icons) and keeps the items that register, in the order they came. With the parameter
{"host": false} it starts without a host, as a watcher whose panel has not come yet; a host that calls
RegisterStatusNotifierHost then registers, as a panel does.

Loaded by python3-dbusmock as a template: /usr/bin/python3 -m dbusmock --template <this file> [-p <json>]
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


def register_host(self, _service):
    self.UpdateProperties(MAIN_IFACE, {'IsStatusNotifierHostRegistered': dbus.Boolean(True)})
    self.EmitSignal(MAIN_IFACE, 'StatusNotifierHostRegistered', '', [])


def load(mock, parameters):
    mock.AddProperties(MAIN_IFACE, dbus.Dictionary({
        'IsStatusNotifierHostRegistered': dbus.Boolean((parameters or {}).get('host', True)),
        'ProtocolVersion': dbus.Int32(0),
        'RegisteredStatusNotifierItems': dbus.Array([], signature='s'),
    }, signature='sv'))
    mock.AddMethods(MAIN_IFACE, [
        ('RegisterStatusNotifierHost', 's', '', register_host),
        ('RegisterStatusNotifierItem', 's', '', register_item),
    ])
