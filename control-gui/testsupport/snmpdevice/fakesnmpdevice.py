#!/usr/bin/env python3
# pass_persist back end of the fake SNMP device: serves type and value per OID from a table file,
# answers get and getnext in OID order, accepts sets (unless the row is read-only) and appends
# each accepted or refused set to a log that the tests read.
#
# Table lines: "<oid>\t<type>\t<value>[\tro]"; type is a pass_persist type (integer, gauge,
# counter, timeticks, ipaddress, objectid, string, octet). Lines starting with "#" are comments.
#
# The one argument is a list file: a generation line, the log path, then one table per line. The
# script loads it again (dropping every earlier set) whenever its text changes, so one running
# daemon serves a fresh device to each test.
import sys


def key(oid):
    return tuple(int(part) for part in oid.strip('.').split('.') if part != '')


def load(path):
    rows = {}
    with open(path, encoding='utf-8') as table:
        for line in table:
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            fields = line.split('\t')
            oid = '.' + fields[0].strip('.')
            rows[key(oid)] = [oid, fields[1], fields[2] if len(fields) > 2 else '', len(fields) > 3 and fields[3] == 'ro']
    return rows


class Device:
    def __init__(self, list_path):
        self.list_path = list_path
        self.stamp = None
        self.refresh()

    def use(self, tables, log_path):
        self.rows = {}
        for path in tables:
            self.rows.update(load(path))
        self.log_path = log_path
        self.order = sorted(self.rows)

    def refresh(self):
        # Small enough to read on every request; each take-over writes a new generation line.
        with open(self.list_path, encoding='utf-8') as listing:
            text = listing.read()
        if text == self.stamp:
            return
        lines = [line for line in text.split('\n') if line.strip()]
        self.use(lines[2:], lines[1])
        self.stamp = text


def main():
    device = Device(sys.argv[1])
    out = sys.stdout
    while True:
        command = sys.stdin.readline()
        if not command:
            return
        command = command.strip()
        if not command:
            # snmpd ends a set with an empty line that wants no answer.
            continue
        device.refresh()
        rows = device.rows
        if command == 'PING':
            out.write('PONG\n')
        elif command in ('get', 'getnext'):
            oid = sys.stdin.readline().strip()
            k = key(oid)
            row = None
            if command == 'get':
                row = rows.get(k)
            else:
                for candidate in device.order:
                    if candidate > k:
                        row = rows[candidate]
                        break
            if row is None:
                out.write('NONE\n')
            else:
                out.write('%s\n%s\n%s\n' % (row[0], row[1], row[2]))
        elif command == 'set':
            oid = sys.stdin.readline().strip()
            typed = sys.stdin.readline().strip()
            kind, _, value = typed.partition(' ')
            if value.startswith('"') and value.endswith('"') and len(value) > 1:
                value = value[1:-1]
            k = key(oid)
            row = rows.get(k)
            refused = row is not None and row[3]
            # The log line is in the file before the answer leaves: the test reads the log as
            # soon as its tool has the answer, and stdout may be unbuffered (PYTHONUNBUFFERED).
            with open(device.log_path, 'a', encoding='utf-8') as log:
                log.write('%s %s %s %s\n' % ('REFUSED' if refused else 'SET', '.' + oid.strip('.'), kind, value))
            if refused:
                out.write('not-writable\n')
            else:
                if row is None:
                    rows[k] = ['.' + oid.strip('.'), kind, value, False]
                    device.order = sorted(rows)
                else:
                    row[1] = kind
                    row[2] = value
                out.write('DONE\n')
        else:
            out.write('NONE\n')
        out.flush()


if __name__ == '__main__':
    main()
