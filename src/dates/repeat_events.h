#pragma once
#include <functional>
#include <string_view>

namespace morvel {

class Morvel;

// Adding events to the end of the event file: one record, or one record per date of a series.
//
// What they are given: DateBuffer holding a valid date in the visit's DateOrder, TextBuffer the
// bare event text, and (for a series) RepeatCount. Each record is the date line and the text
// line "Mon " + text, the text scrambled when FileProtected; EventCount counts every record
// written. A series starts with the entered date itself; RepeatCount counts the dates handled,
// written or skipped, and is cut so that the file never holds more than 600 events. Each
// generator leaves DateBuffer at the date after the last one it handled and TextBuffer
// scrambled when FileProtected.
//
// Each record is written out whole or not at all as it is added (a full disk stops the program
// with the file as it was); the event file stays open for appending and is closed by the next
// open of it, the sort that follows every addition.

// The date line DateBuffer and the text line of its weekday and TextBuffer, appended as they
// stand (no scrambling); EventCount + 1. The event file stays open for appending.
void AppendEvent(Morvel& m);

// One record (answer N). False, and nothing written, when the file already holds the 600 events
// the event table can take: a record beyond them could never be sorted or edited.
bool AddOnce(Morvel& m);

// Series (answers Y, M, W, B, S):
void AddYearly(Morvel& m);       // same day and month; 29 February only in leap years
void AddMonthly(Morvel& m);      // same day each month; months without that day are skipped
void AddWeekly(Morvel& m);       // every 7 days
void AddBiweekly(Morvel& m);     // every 14 days
void AddSameWeekday(Morvel& m);  // same weekday and its ordinal in the month ("second Tuesday")

// The dates a series generator writes, from DateBuffer on and in order, each given to `take`
// instead of written (false from it ends the series): what a calendar's recurrence rule that a
// generator stands for becomes. A date the generator skips is not given. Nothing is written or
// scrambled, and neither RepeatCount nor the 600 events of the table limit the series: it goes on
// until `take` ends it, or for 32767 dates handled.
enum class Series { Yearly, Monthly, Weekly, Biweekly, SameWeekday };
void SeriesDates(Morvel& m, Series kind, const std::function<bool(std::string_view date)>& take);

}  // namespace morvel
