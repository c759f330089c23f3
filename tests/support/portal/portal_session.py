#!/usr/bin/python3
'''A private desktop portal for the recording tests and benchmark.

Starts, in a temporary folder of its own (runtime, config, state and data folders, so nothing of
the user's is touched): a session dbus-daemon, pipewire and wireplumber, and then either
  - "mock" (default): colour_source (a PipeWire video source) and the ScreenCast backend
    screencast_backend.py under python3-dbusmock, found by the real xdg-desktop-portal through
    XDG_DESKTOP_PORTAL_DIR and XDG_CURRENT_DESKTOP; or
  - "sway": a headless sway (pixman) and xdg-desktop-portal-wlr (no chooser, HEADLESS-1);
then xdg-desktop-portal itself. Prints the environment a client needs, one VAR=value a line,
then "ready". Lines read from stdin then go to the colour source ("RRGGBB") or, in sway mode,
to swaymsg; at the end of stdin everything is stopped and the folder removed.

  portal_session.py [--sway] [--cancel] [--scale N] [--window] [--source-args "ARGS"] COLOUR_SOURCE
'''
import argparse
import ctypes
import json
import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import dbus

HERE = os.path.dirname(os.path.abspath(__file__))


def fail(message):
    print('error ' + message, flush=True)
    sys.exit(1)


class Session:
    def __init__(self):
        self.children = []
        self.root = tempfile.mkdtemp(prefix='framora-portal-')
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ('DBUS_SESSION_BUS_ADDRESS', 'WAYLAND_DISPLAY', 'DISPLAY', 'PIPEWIRE_REMOTE',
                                 'XDG_SESSION_TYPE', 'SWAYSOCK')}
        for name in ('run', 'config', 'state', 'data', 'cache', 'portals', 'services'):
            os.makedirs(os.path.join(self.root, name), mode=0o700)
        self.env.update({
            'XDG_RUNTIME_DIR': os.path.join(self.root, 'run'),
            'XDG_CONFIG_HOME': os.path.join(self.root, 'config'),
            'XDG_STATE_HOME': os.path.join(self.root, 'state'),
            'XDG_DATA_HOME': os.path.join(self.root, 'data'),
            'XDG_CACHE_HOME': os.path.join(self.root, 'cache'),
        })

    def spawn(self, args, **kw):
        log = open(os.path.join(self.root, os.path.basename(args[0]) + '.log'), 'ab')
        p = subprocess.Popen(args, env=self.env, stdout=kw.pop('stdout', log), stderr=log,
                             start_new_session=True, **kw)
        self.children.append(p)
        return p

    def wait_for(self, what, test, seconds=15):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if test():
                return
            for p in self.children:
                if p.poll() is not None:
                    fail('%s ended early (exit %s); see %s.log' % (p.args[0], p.returncode, p.args[0]))
            time.sleep(0.05)
        fail('no %s after %d s' % (what, seconds))

    def start_bus(self):
        # Only the permission store (restore tokens) may be started on demand.
        shutil.copy('/usr/share/dbus-1/services/org.freedesktop.impl.portal.PermissionStore.service',
                    os.path.join(self.root, 'services'))
        config = os.path.join(self.root, 'bus.conf')
        with open(config, 'w') as f:
            f.write('''<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:path=%s/bus</listen><auth>EXTERNAL</auth>
<servicedir>%s/services</servicedir>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
<allow own="*"/></policy></busconfig>
''' % (self.env['XDG_RUNTIME_DIR'], self.root))
        bus = self.spawn(['dbus-daemon', '--nofork', '--config-file=' + config, '--print-address=1'],
                         stdout=subprocess.PIPE)
        address = bus.stdout.readline().decode().strip()
        if not address:
            fail('dbus-daemon did not start')
        self.env['DBUS_SESSION_BUS_ADDRESS'] = address
        os.environ['DBUS_SESSION_BUS_ADDRESS'] = address
        self.bus = dbus.bus.BusConnection(address)

    def has_name(self, name):
        return lambda: self.bus.name_has_owner(name)

    def start_pipewire(self):
        self.spawn(['pipewire'])
        socket = os.path.join(self.env['XDG_RUNTIME_DIR'], 'pipewire-0')
        self.wait_for('PipeWire socket', lambda: os.path.exists(socket))
        self.spawn(['wireplumber'])

    def start_mock(self, source, source_args, cancel, scale, window):
        self.source = self.spawn([source] + shlex.split(source_args), stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        line = self.source.stdout.readline().decode().split()
        if len(line) != 2 or line[0] != 'node':
            fail('colour_source gave no node; see colour_source.log')
        args = shlex.split(source_args)

        def option(name, default):
            return args[args.index(name) + 1] if name in args else default
        width, height = (int(v) for v in option('--size', '320x240').split('x'))
        margin = int(option('--margin', '8'))
        # The monitor is what lies inside the source's crop rectangle, its logical size that
        # divided by the scale factor.
        parameters = {'node': int(line[1]), 'width': (width - 2 * margin) // scale,
                      'height': (height - 2 * margin) // scale, 'cancel': cancel,
                      'source_type': 2 if window else 1}
        self.mock_log = os.path.join(self.root, 'backend.log')
        self.spawn(['/usr/bin/python3', '-m', 'dbusmock', '--session', '-t', os.path.join(HERE, 'screencast_backend.py'),
                    '-l', self.mock_log, '-p', json.dumps(parameters)])
        self.wait_for('ScreenCast backend', self.has_name('org.freedesktop.impl.portal.desktop.framoratest'))
        with open(os.path.join(self.root, 'portals', 'framoratest.portal'), 'w') as f:
            f.write('[portal]\nDBusName=org.freedesktop.impl.portal.desktop.framoratest\n'
                    'Interfaces=org.freedesktop.impl.portal.ScreenCast;\nUseIn=framoratest\n')
        self.env['XDG_DESKTOP_PORTAL_DIR'] = os.path.join(self.root, 'portals')
        self.env['XDG_CURRENT_DESKTOP'] = 'framoratest'

    def start_sway(self):
        config = os.path.join(self.root, 'sway.conf')
        with open(config, 'w') as f:
            f.write('output HEADLESS-1 resolution 640x480 position 0 0 bg #000000 solid_color\n')
        self.env.update({'WLR_BACKENDS': 'headless', 'WLR_RENDERER': 'pixman', 'WLR_LIBINPUT_NO_DEVICES': '1',
                         'XDG_CURRENT_DESKTOP': 'sway', 'XDG_SESSION_TYPE': 'wayland'})
        # sway refuses to run as root: then it runs as nobody, with a runtime folder of its own
        # (root's clients reach its sockets all the same).
        run = os.path.join(self.root, 'sway-run')
        os.makedirs(run, mode=0o700)
        command = ['sway', '-c', config]
        if os.getuid() == 0:
            os.chown(run, 65534, 65534)
            os.chmod(self.root, 0o755)
            os.chmod(config, 0o644)
            command = ['setpriv', '--reuid=65534', '--regid=65534', '--clear-groups'] + command
        env = self.env
        self.env = dict(env, XDG_RUNTIME_DIR=run, HOME=run)
        self.spawn(command)
        self.env = env
        self.wait_for('sway', lambda: any(n.startswith('wayland-') and not n.endswith('.lock') for n in os.listdir(run)))
        self.env['WAYLAND_DISPLAY'] = os.path.join(run, next(n for n in os.listdir(run) if n.startswith('wayland-') and
                                                             not n.endswith('.lock')))
        self.wait_for('sway IPC', lambda: any(n.startswith('sway-ipc.') for n in os.listdir(run)))
        self.env['SWAYSOCK'] = os.path.join(run, next(n for n in os.listdir(run) if n.startswith('sway-ipc.')))
        wlr = os.path.join(self.root, 'wlr.conf')
        with open(wlr, 'w') as f:
            f.write('[screencast]\nchooser_type=none\noutput_name=HEADLESS-1\n')
        self.spawn(['/usr/libexec/xdg-desktop-portal-wlr', '-c', wlr, '-l', 'DEBUG'])
        self.wait_for('xdg-desktop-portal-wlr', self.has_name('org.freedesktop.impl.portal.desktop.wlr'))
        self.env['XDG_DESKTOP_PORTAL_DIR'] = '/usr/share/xdg-desktop-portal/portals'

    def start_portal(self):
        self.spawn(['/usr/libexec/xdg-desktop-portal', '--verbose'])
        self.wait_for('xdg-desktop-portal', self.has_name('org.freedesktop.portal.Desktop'))

    def orphans(self):
        found = []
        for entry in os.listdir('/proc'):
            try:
                with open('/proc/%s/stat' % entry) as f:
                    if int(f.read().rsplit(')', 1)[1].split()[1]) == os.getpid():
                        found.append(int(entry))
            except (OSError, ValueError, IndexError):
                pass
        return found

    def stop(self):
        for p in reversed(self.children):
            if p.poll() is None:
                try:
                    os.killpg(p.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    os.killpg(p.pid, signal.SIGKILL)
                    p.wait()
        # What the children started (swaybg, the permission store) came to this process when
        # they ended; it ends here too.
        for _ in range(50):
            left = [pid for pid in self.orphans() if pid not in (c.pid for c in self.children)]
            if not left:
                break
            for pid in left:
                try:
                    os.kill(pid, signal.SIGTERM)
                    os.waitpid(pid, os.WNOHANG)
                except (ProcessLookupError, ChildProcessError):
                    pass
            time.sleep(0.1)
        if os.environ.get('FRAMORA_KEEP_PORTAL_LOGS'):
            print('logs kept in ' + self.root, file=sys.stderr)
        else:
            shutil.rmtree(self.root, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--sway', action='store_true')
    parser.add_argument('--cancel', action='store_true')
    parser.add_argument('--scale', type=int, default=1)
    parser.add_argument('--window', action='store_true')
    parser.add_argument('--source-args', default='')
    parser.add_argument('source', nargs='?')
    a = parser.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    # Orphans of the session's processes come here rather than to init (PR_SET_CHILD_SUBREAPER).
    ctypes.CDLL(None, use_errno=True).prctl(36, 1, 0, 0, 0)
    s = Session()
    try:
        s.start_bus()
        s.start_pipewire()
        if a.sway:
            s.start_sway()
        else:
            s.start_mock(a.source, a.source_args, a.cancel, a.scale, a.window)
        s.start_portal()
        for name in ('DBUS_SESSION_BUS_ADDRESS', 'XDG_RUNTIME_DIR', 'XDG_CONFIG_HOME', 'WAYLAND_DISPLAY'):
            if name in s.env:
                print('%s=%s' % (name, s.env[name]))
        print('BACKEND_LOG=' + (os.path.join(s.root, 'xdg-desktop-portal-wlr.log') if a.sway else s.mock_log))
        print('ready', flush=True)
        for line in sys.stdin:
            if a.sway:
                subprocess.run(['swaymsg'] + shlex.split(line), env=s.env, stdout=subprocess.DEVNULL)
            else:
                s.source.stdin.write(line.encode())
                s.source.stdin.flush()
            print('done', flush=True)
    finally:
        s.stop()


if __name__ == '__main__':
    main()
