// The libical functions the calendar commands call, each taken from the library the first time
// it is called. The program is not linked with libical (see ics_library.h): these definitions
// stand in for the library's at link time and hand every call on to it. The library's own
// calls among its functions stay within it, since the program exports none of these.
#include "commands/ics_library.h"

#include <dlfcn.h>
#include <libical/ical.h>

#include <cstdio>
#include <cstdlib>

namespace ics {

namespace {
// The major number is part of the soname, so this names the library file that a runtime
// installation has, without the development link. Signatures and struct layouts come from the
// ical.h compiled against, which has to be of the same major version: structs are passed by value
// below, and a mismatch would corrupt arguments silently.
constexpr const char* LibraryName = "libical.so.3";

// The outcome of one attempt to load: either the handle is set and the error is empty, or the
// handle is null and the error says why.
struct Loaded {
  void* handle = nullptr;
  std::string error;
};

// The first call loads the library and later ones return the same result. A failure is kept as
// well, so a library installed while the program runs is not found until the next start.
const Loaded& Library() {
  static const Loaded loaded = [] {
    Loaded l;
    // RTLD_LOCAL keeps the library's names out of the symbol lookup of other libraries, and
    // RTLD_LAZY leaves its function references unbound until they are used.
    l.handle = ::dlopen(LibraryName, RTLD_LAZY | RTLD_LOCAL);
    if (!l.handle) {
      // dlerror clears its message as it hands it over, so it is read once and kept. A null result
      // must not reach the string concatenation.
      const char* why = ::dlerror();
      l.error = std::string("libical (") + LibraryName + ") cannot be loaded: " + (why ? why : "not found");
    }
    // The handle is not closed anywhere here, because the wrappers keep raw function pointers that
    // would dangle after a dlclose.
    return l;
  }();
  return loaded;
}
}  // namespace

// Overwrites the caller's string on success too, leaving it empty. Asking again costs no second
// load.
bool LoadLibical(std::string& error) {
  error = Library().error;
  return Library().handle != nullptr;
}

// The library's function of that name. The commands ask LoadLibical first; a library of the
// same soname lacking a function it has always had is past mending, and ends the program.
template <typename F>
F Real(const char* name) {
  // On glibc a null handle is RTLD_DEFAULT, a search of the whole process, so a failed load has to
  // skip dlsym. With the library's own handle the lookup covers that library and its dependencies,
  // and cannot come back to the wrapper of the same name.
  void* handle = Library().handle;
  void* f = handle ? ::dlsym(handle, name) : nullptr;
  if (!f) {
    // Reached both when the load failed and when only this name is missing; the handle tells which
    // message applies. The temporary string lives until fprintf returns.
    std::fprintf(
        stderr, "morvel: %s\n",
        handle ? (std::string(name) + " is not in " + LibraryName).c_str() : Library().error.c_str());
    // There is no value to return that a wrapper could call. Abort runs no destructors or exit
    // handlers, so callers ask LoadLibical before touching any libical function.
    std::abort();
  }
  // C++ leaves this conversion from an object pointer to the implementation; POSIX requires it to
  // work for dlsym.
  return reinterpret_cast<F>(f);
}

}  // namespace ics

using ics::Real;

extern "C" {

// The pattern of all the definitions here: the first call looks the function up, and the static
// keeps the pointer for later calls. The type comes from ical.h, but the quoted name is not
// checked against it: a misspelt one compiles and aborts at its first call. Only fixed argument
// lists can be handed on this way, not variadic ones. The parent component takes ownership of the
// child.
void icalcomponent_add_component(icalcomponent* a0, icalcomponent* a1) {
  static const auto real = Real<decltype(&icalcomponent_add_component)>("icalcomponent_add_component");
  real(a0, a1);
}
// The component owns the property from here on and frees it with itself.
void icalcomponent_add_property(icalcomponent* a0, icalproperty* a1) {
  static const auto real = Real<decltype(&icalcomponent_add_property)>("icalcomponent_add_property");
  real(a0, a1);
}
// The buffer belongs to the caller, who releases it with icalmemory_free_buffer; the variant
// without _r returns one that libical recycles.
char* icalcomponent_as_ical_string_r(icalcomponent* a0) {
  static const auto real = Real<decltype(&icalcomponent_as_ical_string_r)>("icalcomponent_as_ical_string_r");
  return real(a0);
}
// Frees the whole tree, so strings and properties taken from it are dead afterwards.
void icalcomponent_free(icalcomponent* a0) {
  static const auto real = Real<decltype(&icalcomponent_free)>("icalcomponent_free");
  real(a0);
}
// The position of the walk is stored in the component itself, so two nested walks over the
// children of one component disturb each other. Null means no further match.
icalcomponent* icalcomponent_get_first_component(icalcomponent* a0, icalcomponent_kind a1) {
  static const auto real =
      Real<decltype(&icalcomponent_get_first_component)>("icalcomponent_get_first_component");
  return real(a0, a1);
}
// Properties have a walk position of their own, so this walk does not disturb one over the child
// components.
icalproperty* icalcomponent_get_first_property(icalcomponent* a0, icalproperty_kind a1) {
  static const auto real =
      Real<decltype(&icalcomponent_get_first_property)>("icalcomponent_get_first_property");
  return real(a0, a1);
}
icalcomponent* icalcomponent_get_next_component(icalcomponent* a0, icalcomponent_kind a1) {
  static const auto real =
      Real<decltype(&icalcomponent_get_next_component)>("icalcomponent_get_next_component");
  return real(a0, a1);
}
icalproperty* icalcomponent_get_next_property(icalcomponent* a0, icalproperty_kind a1) {
  static const auto real =
      Real<decltype(&icalcomponent_get_next_property)>("icalcomponent_get_next_property");
  return real(a0, a1);
}
enum icalproperty_status icalcomponent_get_status(icalcomponent* a0) {
  static const auto real = Real<decltype(&icalcomponent_get_status)>("icalcomponent_get_status");
  return real(a0);
}
// Points into the component's own data, and is null when there is no SUMMARY.
const char* icalcomponent_get_summary(icalcomponent* a0) {
  static const auto real = Real<decltype(&icalcomponent_get_summary)>("icalcomponent_get_summary");
  return real(a0);
}
// The zone found belongs to the component and is valid only as long as it is.
icaltimezone* icalcomponent_get_timezone(icalcomponent* a0, const char* a1) {
  static const auto real = Real<decltype(&icalcomponent_get_timezone)>("icalcomponent_get_timezone");
  return real(a0, a1);
}
const char* icalcomponent_get_uid(icalcomponent* a0) {
  static const auto real = Real<decltype(&icalcomponent_get_uid)>("icalcomponent_get_uid");
  return real(a0);
}
icalcomponent_kind icalcomponent_isa(const icalcomponent* a0) {
  static const auto real = Real<decltype(&icalcomponent_isa)>("icalcomponent_isa");
  return real(a0);
}
icalcomponent* icalcomponent_new_vcalendar() {
  static const auto real = Real<decltype(&icalcomponent_new_vcalendar)>("icalcomponent_new_vcalendar");
  return real();
}
icalcomponent* icalcomponent_new_vevent() {
  static const auto real = Real<decltype(&icalcomponent_new_vevent)>("icalcomponent_new_vevent");
  return real();
}
// ical.h defines icalerrno as a macro that dereferences this result, so plain uses of that name
// arrive here.
icalerrorenum* icalerrno_return() {
  static const auto real = Real<decltype(&icalerrno_return)>("icalerrno_return");
  return real();
}
void icalerror_set_errors_are_fatal(int a0) {
  static const auto real = Real<decltype(&icalerror_set_errors_are_fatal)>("icalerror_set_errors_are_fatal");
  real(a0);
}
const char* icalerror_strerror(icalerrorenum a0) {
  static const auto real = Real<decltype(&icalerror_strerror)>("icalerror_strerror");
  return real(a0);
}
void icalmemory_free_buffer(void* a0) {
  static const auto real = Real<decltype(&icalmemory_free_buffer)>("icalmemory_free_buffer");
  real(a0);
}
const char* icalparameter_get_tzid(const icalparameter* a0) {
  static const auto real = Real<decltype(&icalparameter_get_tzid)>("icalparameter_get_tzid");
  return real(a0);
}
icalparameter* icalparameter_new_value(icalparameter_value a0) {
  static const auto real = Real<decltype(&icalparameter_new_value)>("icalparameter_new_value");
  return real(a0);
}
// The caller owns the resulting tree and frees it with icalcomponent_free. Parts that cannot be
// parsed may remain in it as X-LIC-ERROR properties, whose text icalproperty_get_xlicerror gives.
icalcomponent* icalparser_parse_string(const char* a0) {
  static const auto real = Real<decltype(&icalparser_parse_string)>("icalparser_parse_string");
  return real(a0);
}
void icalproperty_add_parameter(icalproperty* a0, icalparameter* a1) {
  static const auto real = Real<decltype(&icalproperty_add_parameter)>("icalproperty_add_parameter");
  real(a0, a1);
}
struct icaltimetype icalproperty_get_dtstart(const icalproperty* a0) {
  static const auto real = Real<decltype(&icalproperty_get_dtstart)>("icalproperty_get_dtstart");
  return real(a0);
}
struct icaltimetype icalproperty_get_exdate(const icalproperty* a0) {
  static const auto real = Real<decltype(&icalproperty_get_exdate)>("icalproperty_get_exdate");
  return real(a0);
}
icalparameter* icalproperty_get_first_parameter(icalproperty* a0, icalparameter_kind a1) {
  static const auto real =
      Real<decltype(&icalproperty_get_first_parameter)>("icalproperty_get_first_parameter");
  return real(a0, a1);
}
// An RDATE holds either a time or a period; the member not in use is a null time or null period.
struct icaldatetimeperiodtype icalproperty_get_rdate(const icalproperty* a0) {
  static const auto real = Real<decltype(&icalproperty_get_rdate)>("icalproperty_get_rdate");
  return real(a0);
}
struct icaltimetype icalproperty_get_recurrenceid(const icalproperty* a0) {
  static const auto real = Real<decltype(&icalproperty_get_recurrenceid)>("icalproperty_get_recurrenceid");
  return real(a0);
}
struct icalrecurrencetype icalproperty_get_rrule(const icalproperty* a0) {
  static const auto real = Real<decltype(&icalproperty_get_rrule)>("icalproperty_get_rrule");
  return real(a0);
}
const char* icalproperty_get_x(const icalproperty* a0) {
  static const auto real = Real<decltype(&icalproperty_get_x)>("icalproperty_get_x");
  return real(a0);
}
const char* icalproperty_get_x_name(icalproperty* a0) {
  static const auto real = Real<decltype(&icalproperty_get_x_name)>("icalproperty_get_x_name");
  return real(a0);
}
const char* icalproperty_get_xlicerror(const icalproperty* a0) {
  static const auto real = Real<decltype(&icalproperty_get_xlicerror)>("icalproperty_get_xlicerror");
  return real(a0);
}
icalproperty* icalproperty_new_dtstamp(struct icaltimetype a0) {
  static const auto real = Real<decltype(&icalproperty_new_dtstamp)>("icalproperty_new_dtstamp");
  return real(a0);
}
icalproperty* icalproperty_new_dtstart(struct icaltimetype a0) {
  static const auto real = Real<decltype(&icalproperty_new_dtstart)>("icalproperty_new_dtstart");
  return real(a0);
}
icalproperty* icalproperty_new_prodid(const char* a0) {
  static const auto real = Real<decltype(&icalproperty_new_prodid)>("icalproperty_new_prodid");
  return real(a0);
}
icalproperty* icalproperty_new_summary(const char* a0) {
  static const auto real = Real<decltype(&icalproperty_new_summary)>("icalproperty_new_summary");
  return real(a0);
}
icalproperty* icalproperty_new_uid(const char* a0) {
  static const auto real = Real<decltype(&icalproperty_new_uid)>("icalproperty_new_uid");
  return real(a0);
}
icalproperty* icalproperty_new_version(const char* a0) {
  static const auto real = Real<decltype(&icalproperty_new_version)>("icalproperty_new_version");
  return real(a0);
}
icalproperty* icalproperty_new_x(const char* a0) {
  static const auto real = Real<decltype(&icalproperty_new_x)>("icalproperty_new_x");
  return real(a0);
}
// A property from icalproperty_new_x has only a value; its name has to be set here.
void icalproperty_set_x_name(icalproperty* a0, const char* a1) {
  static const auto real = Real<decltype(&icalproperty_set_x_name)>("icalproperty_set_x_name");
  real(a0, a1);
}
void icalrecur_iterator_free(icalrecur_iterator* a0) {
  static const auto real = Real<decltype(&icalrecur_iterator_free)>("icalrecur_iterator_free");
  real(a0);
}
// The iterator is the caller's to free with icalrecur_iterator_free.
icalrecur_iterator* icalrecur_iterator_new(struct icalrecurrencetype a0, struct icaltimetype a1) {
  static const auto real = Real<decltype(&icalrecur_iterator_new)>("icalrecur_iterator_new");
  return real(a0, a1);
}
// A null time marks the end of the series. A rule without COUNT or UNTIL sets no end of its own,
// so the caller needs a limit.
struct icaltimetype icalrecur_iterator_next(icalrecur_iterator* a0) {
  static const auto real = Real<decltype(&icalrecur_iterator_next)>("icalrecur_iterator_next");
  return real(a0);
}
// A BYDAY entry packs weekday and position into one number, with Sunday as 1: 2MO is 2 * 8 + 2 =
// 18, which gives Monday here and 2 from icalrecurrencetype_day_position. -1FR is -14, giving
// Friday and -1.
enum icalrecurrencetype_weekday icalrecurrencetype_day_day_of_week(short a0) {
  static const auto real =
      Real<decltype(&icalrecurrencetype_day_day_of_week)>("icalrecurrencetype_day_day_of_week");
  return real(a0);
}
int icalrecurrencetype_day_position(short a0) {
  static const auto real =
      Real<decltype(&icalrecurrencetype_day_position)>("icalrecurrencetype_day_position");
  return real(a0);
}
// Changes the time in place and carries over: 31 January plus one day becomes 1 February.
void icaltime_adjust(struct icaltimetype* a0, const int a1, const int a2, const int a3, const int a4) {
  static const auto real = Real<decltype(&icaltime_adjust)>("icaltime_adjust");
  real(a0, a1, a2, a3, a4);
}
time_t icaltime_as_timet_with_zone(const struct icaltimetype a0, const icaltimezone* a1) {
  static const auto real = Real<decltype(&icaltime_as_timet_with_zone)>("icaltime_as_timet_with_zone");
  return real(a0, a1);
}
// Counts from 1 for Sunday to 7 for Saturday.
int icaltime_day_of_week(const struct icaltimetype a0) {
  static const auto real = Real<decltype(&icaltime_day_of_week)>("icaltime_day_of_week");
  return real(a0);
}
struct icaltimetype icaltime_from_timet_with_zone(const time_t a0, const int a1, const icaltimezone* a2) {
  static const auto real = Real<decltype(&icaltime_from_timet_with_zone)>("icaltime_from_timet_with_zone");
  return real(a0, a1, a2);
}
int icaltime_is_null_time(const struct icaltimetype a0) {
  static const auto real = Real<decltype(&icaltime_is_null_time)>("icaltime_is_null_time");
  return real(a0);
}
int icaltime_is_utc(const struct icaltimetype a0) {
  static const auto real = Real<decltype(&icaltime_is_utc)>("icaltime_is_utc");
  return real(a0);
}
struct icaltimetype icaltime_null_time() {
  static const auto real = Real<decltype(&icaltime_null_time)>("icaltime_null_time");
  return real();
}
// Built-in zones belong to the library and are not freed by the caller.
icaltimezone* icaltimezone_get_builtin_timezone(const char* a0) {
  static const auto real =
      Real<decltype(&icaltimezone_get_builtin_timezone)>("icaltimezone_get_builtin_timezone");
  return real(a0);
}
icaltimezone* icaltimezone_get_builtin_timezone_from_tzid(const char* a0) {
  static const auto real = Real<decltype(&icaltimezone_get_builtin_timezone_from_tzid)>(
      "icaltimezone_get_builtin_timezone_from_tzid");
  return real(a0);
}
icaltimezone* icaltimezone_get_utc_timezone() {
  static const auto real = Real<decltype(&icaltimezone_get_utc_timezone)>("icaltimezone_get_utc_timezone");
  return real();
}

}  // extern "C"
