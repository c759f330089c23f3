'''ScreenCast backend for the portal tests (python3-dbusmock template)

Stands in for a desktop's xdg-desktop-portal backend: it answers the real xdg-desktop-portal's
calls at once, as if the user had allowed the first monitor, and hands out one PipeWire node.
Parameters (JSON): node (the stream's node id), width, height (the monitor's logical size),
x, y (its position), source_type (of the stream: 1 monitor, 2 window), source_types, cursor_modes,
cancel (answer SelectSources as cancelled).
'''

import dbus

BUS_NAME = 'org.freedesktop.impl.portal.desktop.framoratest'
MAIN_OBJ = '/org/freedesktop/portal/desktop'
MAIN_IFACE = 'org.freedesktop.impl.portal.ScreenCast'
SYSTEM_BUS = False

SESSION_IFACE = 'org.freedesktop.impl.portal.Session'


def load(mock, parameters):
    def create_session(handle, session_handle, app_id, options):
        mock.AddObject(session_handle, SESSION_IFACE, {}, [('Close', '', '', '')])
        return (dbus.UInt32(0), dbus.Dictionary({'session_id': str(session_handle)}, signature='sv'))

    def select_sources(handle, session_handle, app_id, options):
        return (dbus.UInt32(1 if parameters.get('cancel') else 0), dbus.Dictionary({}, signature='sv'))

    def start(handle, session_handle, app_id, parent_window, options):
        stream = dbus.Struct((dbus.UInt32(parameters['node']), dbus.Dictionary({
            'position': dbus.Struct((dbus.Int32(parameters.get('x', 0)), dbus.Int32(parameters.get('y', 0)))),
            'size': dbus.Struct((dbus.Int32(parameters['width']), dbus.Int32(parameters['height']))),
            'source_type': dbus.UInt32(parameters.get('source_type', 1)),
        }, signature='sv')), signature='ua{sv}')
        return (dbus.UInt32(0), dbus.Dictionary({
            'streams': dbus.Array([stream], signature='(ua{sv})'),
            'persist_mode': dbus.UInt32(2),
            'restore_data': dbus.Struct(('framora-test', dbus.UInt32(1), dbus.String('monitor-0', variant_level=1)),
                                        signature='suv'),
        }, signature='sv'))

    mock.framora_create_session = create_session
    mock.framora_select_sources = select_sources
    mock.framora_start = start
    mock.AddMethods(MAIN_IFACE, [
        ('CreateSession', 'oosa{sv}', 'ua{sv}', 'ret = self.framora_create_session(*args)'),
        ('SelectSources', 'oosa{sv}', 'ua{sv}', 'ret = self.framora_select_sources(*args)'),
        ('Start', 'oossa{sv}', 'ua{sv}', 'ret = self.framora_start(*args)'),
    ])
    mock.AddProperties(MAIN_IFACE, dbus.Dictionary({
        'AvailableSourceTypes': dbus.UInt32(parameters.get('source_types', 3)),
        'AvailableCursorModes': dbus.UInt32(parameters.get('cursor_modes', 3)),
        'version': dbus.UInt32(4),
    }, signature='sv'))
