#!/usr/bin/env python3
"""Dates in the FAT directory entries of the scenario disk.

Files on real FAT volumes carry any dates: zero ones (DOS-era writers leave
the creation time and the access date zero, other writers every date) and
out-of-range ones. mtools stamps every file it copies with the host's clock,
so the harness writes such dates into the entries itself, after the copy.

  fat_dates.py stamp <disk> <folder> <fat-dates>
      writes the dates that <fat-dates> names into the entries of the files
      in the folder <folder> at the disk's root
  fat_dates.py show <disk> <folder> <fat-dates>
      prints the dates the entries of those files hold, a line a file:
      "<file> created <date> <time> accessed <date> modified <date> <time>",
      or "<file> absent"
  fat_dates.py check <fat-dates> <shown> <before-dir> <after-dir>
      judges a run by what `show` printed after it: a file the run rewrote
      (its bytes in <after-dir> differ from <before-dir>) has the run's day
      as its modification date, and any file keeps the creation date it was
      given (the run asks for no change to it); a file the run left alone
      keeps its given modification date too. Prints one line per fault and
      exits 1 when there is one.

<fat-dates> holds a line per date, "#" lines aside:
  <file> <created|accessed|modified> <year>-<month>-<day>[ <hour>:<minute>:<second>]
with each field as the entry holds it, out-of-range values included
(month 0 to 15, day 0 to 31, hour 0 to 31, minute 0 to 63, an even second
0 to 62); "1980-00-00 00:00:00" is an entry's zero date and time. An
access date has no time.

Only FAT32 volumes (what the harness formats) are read.
"""
import datetime
import struct
import sys

FIELDS = ('created', 'accessed', 'modified')
# Offsets in a 32-byte short directory entry.
CREATE_TENTHS, CREATE_TIME, CREATE_DATE, ACCESS_DATE, WRITE_TIME, WRITE_DATE = 13, 14, 16, 18, 22, 24
ATTR_LONG_NAME = 0x0F
ATTR_DIRECTORY = 0x10


def die(message):
    sys.stderr.write('fat_dates: %s\n' % message)
    sys.exit(2)


def read_stamps(path):
    """[(file, field, date word, time word or None)] in the file's order."""
    stamps = []
    with open(path, encoding='ascii') as lines:
        for number, line in enumerate(lines, 1):
            words = line.split()
            if not words or words[0].startswith('#'):
                continue
            if len(words) not in (3, 4) or words[1] not in FIELDS:
                die('%s:%d: expected "<file> <%s> <date> [<time>]"' % (path, number, '|'.join(FIELDS)))
            name, field = words[0], words[1]
            has_time = field != 'accessed'
            if has_time != (len(words) == 4):
                die('%s:%d: %s takes %s' % (path, number, field, 'a date and a time' if has_time else 'a date only'))
            try:
                year, month, day = (int(v) for v in words[2].split('-'))
                time = tuple(int(v) for v in words[3].split(':')) if has_time else None
            except ValueError:
                die('%s:%d: bad date or time' % (path, number))
            if not (1980 <= year <= 2107 and 0 <= month <= 15 and 0 <= day <= 31):
                die('%s:%d: the date does not fit an entry' % (path, number))
            date_word = (year - 1980) << 9 | month << 5 | day
            time_word = None
            if time is not None:
                hour, minute, second = time
                if not (0 <= hour <= 31 and 0 <= minute <= 63 and 0 <= second <= 62 and second % 2 == 0):
                    die('%s:%d: the time does not fit an entry' % (path, number))
                time_word = hour << 11 | minute << 5 | second // 2
            stamps.append((name, field, date_word, time_word))
    return stamps


def date_text(word):
    return '%04d-%02d-%02d' % (1980 + (word >> 9), (word >> 5) & 0x0F, word & 0x1F)


def time_text(word):
    return '%02d:%02d:%02d' % (word >> 11, (word >> 5) & 0x3F, (word & 0x1F) * 2)


class Volume:
    """A FAT32 volume in a disk image file, opened for reading and writing."""

    def __init__(self, path):
        self.file = open(path, 'r+b')
        boot = self.file.read(512)
        (self.sector, self.cluster_sectors, reserved, fats, root_entries, small_total, _media,
         fat16_size) = struct.unpack_from('<HBHBHHBH', boot, 11)
        fat32_size, = struct.unpack_from('<I', boot, 36)
        self.root_cluster, = struct.unpack_from('<I', boot, 44)
        if fat16_size != 0 or root_entries != 0 or fat32_size == 0:
            die('%s is not a FAT32 volume' % path)
        self.fat_offset = reserved * self.sector
        self.data_offset = (reserved + fats * fat32_size) * self.sector
        self.cluster_bytes = self.cluster_sectors * self.sector

    def chain(self, cluster):
        seen = set()
        while 2 <= cluster < 0x0FFFFFF8:
            if cluster in seen:
                die('a cluster chain loops')
            seen.add(cluster)
            yield cluster
            self.file.seek(self.fat_offset + 4 * cluster)
            cluster = struct.unpack('<I', self.file.read(4))[0] & 0x0FFFFFFF

    def entries(self, cluster):
        """(name, offset of the short entry, short entry) of each entry of a directory."""
        long_name = {}
        for c in self.chain(cluster):
            base = self.data_offset + (c - 2) * self.cluster_bytes
            self.file.seek(base)
            data = self.file.read(self.cluster_bytes)
            for at in range(0, len(data), 32):
                entry = data[at:at + 32]
                if entry[0] == 0:
                    return
                if entry[0] == 0xE5:
                    long_name = {}
                    continue
                if entry[11] == ATTR_LONG_NAME:
                    part = entry[1:11] + entry[14:26] + entry[28:32]
                    long_name[entry[0] & 0x1F] = part.decode('utf-16-le')
                    continue
                if long_name:
                    name = ''.join(long_name[k] for k in sorted(long_name)).split('\0')[0]
                else:
                    stem, ext = entry[0:8].decode('latin-1').rstrip(), entry[8:11].decode('latin-1').rstrip()
                    name = stem + ('.' + ext if ext else '')
                long_name = {}
                yield name, base + at, entry

    def find(self, cluster, name):
        for entry_name, offset, entry in self.entries(cluster):
            if entry_name.lower() == name.lower():
                return offset, entry
        return None, None

    def file_entry(self, folder, name):
        """The offset and bytes of the short entry of <folder>/<name>; None, None
        when the folder holds no such file."""
        offset, entry = self.find(self.root_cluster, folder)
        if entry is None or not entry[11] & ATTR_DIRECTORY:
            die('no folder %s at the root of the disk' % folder)
        cluster = struct.unpack_from('<H', entry, 20)[0] << 16 | struct.unpack_from('<H', entry, 26)[0]
        return self.find(cluster, name)

    def write(self, offset, data):
        self.file.seek(offset)
        self.file.write(data)


def stamp(disk, folder, stamps_path):
    volume = Volume(disk)
    for name, field, date_word, time_word in read_stamps(stamps_path):
        offset, entry = volume.file_entry(folder, name)
        if entry is None:
            die('no file %s in %s' % (name, folder))
        if field == 'created':
            volume.write(offset + CREATE_TENTHS, struct.pack('<BHH', 0, time_word, date_word))
        elif field == 'accessed':
            volume.write(offset + ACCESS_DATE, struct.pack('<H', date_word))
        else:
            volume.write(offset + WRITE_TIME, struct.pack('<HH', time_word, date_word))
    volume.file.close()


def show(disk, folder, stamps_path):
    volume = Volume(disk)
    names = []
    for name, _, _, _ in read_stamps(stamps_path):
        if name not in names:
            names.append(name)
    for name in names:
        _, entry = volume.file_entry(folder, name)
        if entry is None:
            print('%s absent' % name)
            continue
        ctime, cdate, adate = struct.unpack_from('<HHH', entry, CREATE_TIME)
        wtime, wdate = struct.unpack_from('<HH', entry, WRITE_TIME)
        print('%s created %s %s accessed %s modified %s %s' % (
            name, date_text(cdate), time_text(ctime), date_text(adate), date_text(wdate), time_text(wtime)))


def check(stamps_path, shown_path, before_dir, after_dir):
    given = {}
    for name, field, date_word, time_word in read_stamps(stamps_path):
        text = date_text(date_word) + ('' if time_word is None else ' ' + time_text(time_word))
        given.setdefault(name, {})[field] = text
    shown = {}
    with open(shown_path, encoding='ascii') as lines:
        for line in lines:
            words = line.split()
            if len(words) == 9:
                shown[words[0]] = {'created': ' '.join(words[2:4]), 'modified': ' '.join(words[7:9])}
            elif words[1:] == ['absent']:
                shown[words[0]] = None
    today = datetime.datetime.now(datetime.timezone.utc).date()
    faults = []
    for name, fields in given.items():
        if name not in shown:
            faults.append('%s: its directory entry was not read after the run' % name)
            continue
        after = shown[name]
        if after is None:
            faults.append('%s: gone after the run' % name)
            continue
        with open('%s/%s' % (before_dir, name), 'rb') as f:
            before_bytes = f.read()
        with open('%s/%s' % (after_dir, name), 'rb') as f:
            rewritten = f.read() != before_bytes
        if 'created' in fields and after['created'] != fields['created']:
            faults.append('%s: created %s before the run, %s after it' % (name, fields['created'], after['created']))
        if rewritten:
            try:
                day = datetime.date.fromisoformat(after['modified'].split()[0])
            except ValueError:
                day = None
            if day is None or abs((day - today).days) > 1:
                faults.append('%s: rewritten, but its modification date is %s, not the run\'s day (%s)'
                              % (name, after['modified'], today))
        elif 'modified' in fields and after['modified'] != fields['modified']:
            faults.append('%s: not rewritten, but its modification date changed from %s to %s'
                          % (name, fields['modified'], after['modified']))
    for fault in faults:
        print('fat_dates: ' + fault)
    return 1 if faults else 0


def main(argv):
    if len(argv) == 4 and argv[0] == 'stamp':
        stamp(*argv[1:])
    elif len(argv) == 4 and argv[0] == 'show':
        show(*argv[1:])
    elif len(argv) == 5 and argv[0] == 'check':
        return check(*argv[1:])
    else:
        die('usage: fat_dates.py stamp|show <disk> <folder> <fat-dates>, '
            'or check <fat-dates> <shown> <before-dir> <after-dir>')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
