#include "journal/archive/archive_schema.h"

namespace lumvik {

const std::vector<std::string_view>& ArchiveMigrations()
{
    static const std::vector<std::string_view> steps{
        // 0 -> 1: units, trips and the history.
        // A trip's points are its 19-byte records back to back, as read; its
        // start time and position (bytes 0-7 and 12-17 of the first record)
        // make it the same trip when read again. The import checks that
        // under its write lock against the unit's trips in memory: an index
        // of its own would make the file half as large again.
        R"sql(
CREATE TABLE units(
  n INTEGER PRIMARY KEY,
  unit_id INTEGER NOT NULL UNIQUE,
  firmware TEXT NOT NULL DEFAULT '');
CREATE TABLE trips(
  id INTEGER PRIMARY KEY,
  unit INTEGER NOT NULL REFERENCES units(n),
  points BLOB NOT NULL,
  verdict INTEGER,
  class INTEGER NOT NULL DEFAULT 0,
  purpose TEXT NOT NULL DEFAULT '',
  contact TEXT NOT NULL DEFAULT '',
  driver TEXT NOT NULL DEFAULT '',
  note TEXT NOT NULL DEFAULT '');
CREATE TABLE history(
  seq INTEGER PRIMARY KEY,
  time INTEGER NOT NULL,
  kind TEXT NOT NULL,
  unit INTEGER,
  trip INTEGER,
  field TEXT NOT NULL DEFAULT '',
  old TEXT NOT NULL DEFAULT '',
  new TEXT NOT NULL DEFAULT '',
  hash BLOB NOT NULL);
)sql",
        // 1 -> 2: edits after a seal are marked; the history refuses changes.
        R"sql(
ALTER TABLE history ADD COLUMN sealed INTEGER NOT NULL DEFAULT 0;
CREATE INDEX history_trip ON history(trip);
CREATE TRIGGER history_no_update BEFORE UPDATE ON history
  BEGIN SELECT RAISE(ABORT, 'the history is never changed'); END;
CREATE TRIGGER history_no_delete BEFORE DELETE ON history
  BEGIN SELECT RAISE(ABORT, 'the history is never deleted from'); END;
)sql",
        // 2 -> 3: the logbook's own facts beside the trips (named places, the
        // vehicle a unit sits in from a day, odometer readings), each change
        // also an entry of the history; and who set a field (empty: the user,
        // else the place whose name follows "place:").
        R"sql(
CREATE TABLE places(
  name TEXT PRIMARY KEY,
  latitude REAL NOT NULL,
  longitude REAL NOT NULL,
  radius REAL NOT NULL,
  address TEXT NOT NULL DEFAULT '',
  class INTEGER NOT NULL DEFAULT 0,
  purpose TEXT NOT NULL DEFAULT '');
CREATE TABLE fittings(
  unit_id INTEGER NOT NULL,
  from_day INTEGER NOT NULL,
  registration TEXT NOT NULL,
  kind INTEGER NOT NULL,
  PRIMARY KEY(unit_id, from_day));
CREATE TABLE readings(
  unit_id INTEGER NOT NULL,
  time INTEGER NOT NULL,
  offset INTEGER NOT NULL,
  km REAL NOT NULL,
  PRIMARY KEY(unit_id, time));
ALTER TABLE history ADD COLUMN source TEXT NOT NULL DEFAULT '';
)sql",
    };
    return steps;
}

}  // namespace lumvik
