#!/usr/bin/env python3
"""Makes src/calendar/LunarMonths.inc: the lunar months that cover the solar days 1900-01-01 to
2100-12-31, each with its first solar day, its number and its leap flag, as the published calendar
has them.

Three tables made independently are read day by day and compared month by month:
  - Debian's python3-lunardate (lunar years 1900-2099),
  - Debian's liblunar-date, through gir1.2-lunardate-3.0 (solar days up to 2100),
  - lunar-javascript from the npm registry (any year; its own astronomy with the published corrections).
A month on which every source that covers it agrees is written as they have it. The two Debian
packages copy one old table and share its faults, so a vote of two against one proves nothing; where
the sources differ, the month follows the source that ICU's astronomy (python3-icu, the ICU the
program links) agrees with: the published calendar parts from ICU only in a few known runs, none of
them in a disputed month. Each disputed month is printed with the choice. Run it by hand; it
installs what it needs:

    ./scripts/make-lunar-table.py            # writes the table, prints the disagreements
"""
import datetime
import json
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "src", "contacts", "LunarMonths.inc")
FIRST = datetime.date(1899, 12, 1)   # before the month that holds 1900-01-01
LAST = datetime.date(2101, 2, 28)    # past the month that holds 2100-12-31


def install():
    need = [p for p in ("python3-lunardate", "gir1.2-lunardate-3.0", "python3-gi", "python3-icu")
            if subprocess.run(["dpkg-query", "-W", "-f=${Status}", p], capture_output=True, text=True).stdout
            != "install ok installed"]
    if not shutil.which("node") or not shutil.which("npm"):
        need += ["nodejs", "npm"]
    if need:
        sudo = [] if os.geteuid() == 0 else ["sudo"]
        subprocess.run(sudo + ["apt-get", "install", "-y", "-qq", "--no-install-recommends"] + need, check=True)


def days():
    d = FIRST
    while d <= LAST:
        yield d
        d += datetime.timedelta(days=1)


def from_lunardate():
    from lunardate import LunarDate
    out = {}
    last = None
    for d in days():
        try:
            l = LunarDate.fromSolarDate(d.year, d.month, d.day)
        except ValueError:
            continue
        here = (l.year, l.month, bool(l.isLeapMonth), l.day)
        # Past its table (lunar 2099) it starts over without a word: keep it only while it goes forward.
        if last is not None and (here[0], here[1]) < (last[0], last[1]):
            break
        out[d] = last = here
    return out


def from_liblunar():
    import gi
    gi.require_version("LunarDate", "3.0")
    from gi.repository import LunarDate, GLib
    out = {}
    date = LunarDate.Date.new()
    for d in days():
        try:
            date.set_solar_date(d.year, d.month, d.day, 0)
        except GLib.Error:
            continue
        year, month, day = date.strftime("%(nian)|%(yue)|%(ri)").split("|")
        out[d] = (int(year), int(month.lstrip("*")), month.startswith("*"), int(day))
    return out


def from_lunar_javascript():
    work = tempfile.mkdtemp(prefix="lunar-js-")
    subprocess.run(["npm", "install", "--silent", "--prefix", work, "lunar-javascript@1.7.3"], check=True)
    script = """
const {Solar} = require('lunar-javascript');
const out = [];
for (let t = Date.UTC(%d, %d, %d); t <= Date.UTC(%d, %d, %d); t += 86400000) {
  const d = new Date(t);
  const l = Solar.fromYmd(d.getUTCFullYear(), d.getUTCMonth() + 1, d.getUTCDate()).getLunar();
  out.push([d.toISOString().slice(0, 10), l.getYear(), Math.abs(l.getMonth()), l.getMonth() < 0, l.getDay()]);
}
process.stdout.write(JSON.stringify(out));
""" % (FIRST.year, FIRST.month - 1, FIRST.day, LAST.year, LAST.month - 1, LAST.day)
    text = subprocess.run(["node", "-e", script], cwd=work, check=True, capture_output=True, text=True,
                          env=dict(os.environ, NODE_PATH=os.path.join(work, "node_modules"))).stdout
    return {datetime.date.fromisoformat(d): (y, m, leap, day) for d, y, m, leap, day in json.loads(text)}


def icu_month(day):
    import icu
    calendar = icu.Calendar.createInstance(icu.TimeZone.getGMT(), icu.Locale("zh_CN@calendar=chinese"))
    noon = datetime.datetime(day.year, day.month, day.day, 12, tzinfo=datetime.timezone.utc).timestamp()
    calendar.setTime(noon)
    fields = icu.UCalendarDateFields
    return (calendar.get(fields.EXTENDED_YEAR) - 2637, calendar.get(fields.MONTH) + 1,
            calendar.get(22) != 0, calendar.get(fields.DATE))  # 22: UCAL_IS_LEAP_MONTH


def month_starts(table):
    """(lunar year, month, leap) -> first solar day."""
    return {(y, m, leap): d for d, (y, m, leap, day) in table.items() if day == 1}


def main():
    install()
    sources = {
        "python3-lunardate": month_starts(from_lunardate()),
        "liblunar-date": month_starts(from_liblunar()),
        "lunar-javascript": month_starts(from_lunar_javascript()),
    }
    keys = sorted(set().union(*sources.values()), key=lambda k: min(s[k] for s in sources.values() if k in s))
    chosen = []
    for key in keys:
        votes = {}
        for name, starts in sources.items():
            if key in starts:
                votes.setdefault(starts[key], []).append(name)
        first, backers = max(votes.items(), key=lambda v: len(v[1]))
        if len(votes) > 1:
            icu_says = [d for d in votes if icu_month(d) == key + (1,)]
            if len(icu_says) != 1:
                sys.exit("no source of %s agrees with ICU: decide by hand" % (key,))
            first = icu_says[0]
            print("disputed %d %s%d: %s -> %s (as ICU)" % (key[0], "闰" if key[2] else "", key[1],
                  "; ".join("%s by %s" % (d, ", ".join(n)) for d, n in sorted(votes.items())), first))
        if len(backers) < 2:
            # A month only one source knows (before 1900 or after 2100): kept only at the edges.
            print("single source %d %s%d: %s (%s)" % (key[0], "闰" if key[2] else "", key[1], first, backers[0]))
        chosen.append((first, key))
    chosen.sort()
    # Only months whose own solar days reach into 1900-2100, plus the first day after the last.
    lo = datetime.date(1900, 1, 1)
    hi = datetime.date(2100, 12, 31)
    kept = [c for i, c in enumerate(chosen)
            if c[0] <= hi and (i + 1 < len(chosen) and chosen[i + 1][0] > lo)]
    end = next(c[0] for c in chosen if c[0] > hi)
    with open(OUT, "w", encoding="utf-8") as f:
        f.write("// Made by scripts/make-lunar-table.py; do not edit.\n")
        f.write("// The lunar months of the published calendar: lunar year, month, leap, first solar day.\n")
        for first, (y, m, leap) in kept:
            f.write("{%d, %d, %d, %s},\n" % (y, m, 1 if leap else 0, first.strftime("%Y%m%d")))
        f.write("// The day after the last month.\n")
        f.write("{0, 0, 0, %s},\n" % end.strftime("%Y%m%d"))
    print("wrote %d months to %s" % (len(kept), os.path.relpath(OUT, ROOT)))


if __name__ == "__main__":
    sys.exit(main())
