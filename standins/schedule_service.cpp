/*
 * Answers the schedule commands and works out when start rules fall due. Serve decodes a command,
 * reads or stores rules through the shared model and writes the reply; for a prediction, Predict
 * goes over the model's tasks and PredictStarts turns each rule into times. Those times come from
 * day numbers, so stepping and comparing dates is plain arithmetic, and only the last step
 * converts to local clock time. The service's own state is the query log and the scripted reply,
 * both guarded by mutex_.
 */
#include "standins/schedule_service.h"

#include <algorithm>
#include <utility>

#include "bl_iface/bl_commands.h"
#include "standins/payload_io.h"

namespace Standins {

namespace {

namespace C = BLIface::Commands;
using Rule = VSS::StartRuleType;
using Vigil::Settings::CommandError;
using ErrorType = Vigil::Settings::Protocol::ErrorType::Type;

// ---- Local calendar days, counted from 1970-01-01 ----

long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day at the end: January and February belong
  // to the year before, so 1970-01-01 is handled as year 1969.
  y -= m <= 2;
  // Rounds down for negative years too, which keeps yoe within 0 to 399.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Days since 1 March; the 153 is the length of five months from March. For 1 January, (153 * 10
  // + 2) / 5 + 1 - 1 = 306.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // A 400-year era has 146097 days. For 1970-01-01, era 4 and yoe 369 give doe 135080, and 584388
  // + 135080 - 719468 = 0.
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

struct Civil {
  long long year;
  unsigned month, day;
};

// The inverse of DaysFromCivil, with the same eras and the same years from March.
Civil CivilFromDays(long long z) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. On the last day of an era, 146096 - 100 + 4 -
  // 1 = 145999 gives year 399; without the last term it would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months from March as 0, so 10 and 11 are January and February, which the return moves to the
  // next calendar year.
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned day = doy - (153 * mp + 2) / 5 + 1;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<long long>(yoe) + era * 400 + (month <= 2), month, day};
}

// 1 Monday to 7 Sunday, as the rules number them (1970-01-01 was a Thursday).
unsigned WeekDay(long long days) {
  // Day 0 gives 3, hence 4, a Thursday.
  long long w = (days + 3) % 7;
  // The remainder of a negative number is negative: day -4, a Sunday, gives -1, then 6, and 7 is
  // returned.
  if (w < 0) w += 7;
  return static_cast<unsigned>(w) + 1;
}

// Goes through the calendar fields instead of dividing by 86400, because a local day starts at
// local midnight and may last 23 or 25 hours.
long long LocalDay(time_t t) {
  tm parts{};
  localtime_r(&t, &parts);
  return DaysFromCivil(parts.tm_year + 1900LL, parts.tm_mon + 1, parts.tm_mday);
}

// The local time of day h:m:s on day `days`; daylight saving as the system decides.
time_t LocalTime(long long days, int h, int m, int s) {
  const Civil c = CivilFromDays(days);
  tm parts{};
  parts.tm_year = static_cast<int>(c.year - 1900);
  parts.tm_mon = static_cast<int>(c.month) - 1;
  parts.tm_mday = static_cast<int>(c.day);
  parts.tm_hour = h;
  parts.tm_min = m;
  parts.tm_sec = s;
  parts.tm_isdst = -1;
  return mktime(&parts);
}

// Apart from the two groups, a value outside 1 to 7 matches no day.
bool WeekDayMatches(int wanted, unsigned day) {
  using D = Loom::Settings::DayOfWeek;
  if (wanted == D::WorkDays) return day <= 5;
  if (wanted == D::WeekEnd) return day >= 6;
  return static_cast<unsigned>(wanted) == day;
}

// Ends the search for a rule that never falls due, such as a monthly one for day 0 with no end
// given.
constexpr long long kSearchDays = 11 * 366;

CommandError Refused(ErrorType type, const std::wstring& text) { return CommandError(type, text); }

}  // namespace

std::vector<time_t> PredictStarts(const VSS::ScheduleSettings& rule, time_t begin,
                                  std::optional<time_t> end, unsigned limit) {
  std::vector<time_t> starts;
  const VSS::ScheduleTime& t = rule.StartTime;
  const int h = t.Hour.GetValue(), m = t.Min.GetValue(), s = t.Sec.GetValue();
  // At least 1, since the period is a divisor below, directly for daily rules and through step for
  // the hourly and minutely ones.
  const long long period = std::max(1, t.TimePeriod.GetValue());
  // A date counts only when year, month and day are all set; otherwise periods are counted from
  // the day of begin.
  const bool dated = t.Year != 0 && static_cast<int>(t.Month) != 0 && t.Day != 0;
  const long long first_day = LocalDay(begin);
  const long long anchor_day = dated ? DaysFromCivil(t.Year, static_cast<int>(t.Month), t.Day)
                                     : first_day;
  // Returns whether to go on. A time before begin is skipped without ending the search: with begin
  // at 13:00 and a daily rule for 12:00, the first day yields nothing and the next one does.
  const auto take = [&](time_t at) {
    if (at < begin) return true;
    if ((end && at > *end) || starts.size() >= limit) return false;
    starts.push_back(at);
    return starts.size() < limit;
  };

  switch (static_cast<int>(rule.RuleType)) {
    case Rule::Hourly:
    case Rule::Minutely: {
      const long long step = period * (rule.RuleType == Rule::Hourly ? 3600 : 60);
      const time_t anchor = LocalTime(anchor_day, h, m, s);
      // Rounds up to the first step not before begin. With the anchor at 01:00, begin at 04:30 and
      // a step of 7200, (12600 + 7199) / 7200 = 2, which is 05:00. An anchor at or after begin is
      // itself the first start.
      const long long first = anchor < begin ? (begin - anchor + step - 1) / step : 0;
      for (long long k = first; k - first <= kSearchDays * 86400 / step; ++k)
        if (!take(static_cast<time_t>(anchor + k * step))) break;
      break;
    }
    case Rule::Once:
    case Rule::Daily:
    case Rule::Weekly:
    case Rule::Monthly: {
      long long last_day = first_day + kSearchDays - 1;
      // Only trims whole days; take still compares the exact time with end.
      if (end) last_day = std::min(last_day, LocalDay(*end));
      // Starting no earlier than the anchor keeps day - anchor_day from going negative.
      for (long long day = std::max(first_day, anchor_day); day <= last_day; ++day) {
        bool due = false;
        switch (static_cast<int>(rule.RuleType)) {
          case Rule::Once:
            due = dated && day == anchor_day;
            break;
          case Rule::Daily:
            due = (day - anchor_day) % period == 0;
            break;
          case Rule::Weekly:
            due = WeekDayMatches(static_cast<int>(t.DayOfWeek), WeekDay(day));
            break;
          case Rule::Monthly:
            // A month without that day has no start, rather than one on its last day.
            due = CivilFromDays(day).day == t.DayOfMonth;
            break;
        }
        // The inner switch is closed here, so this break leaves the day loop.
        if (due && !take(LocalTime(day, h, m, s))) break;
      }
      break;
    }
    default:  // Manual, BR and PS start on no date
      break;
  }
  return starts;
}

ScheduleService::ScheduleService(std::shared_ptr<ProductModel> model) : model_(std::move(model)) {}

VSS::ScheduleSettings ScheduleService::Schedule(unsigned long long id) const {
  VSS::ScheduleSettings rule;
  model_->GetSchedule(id, rule);  // the default rule for a task the model does not know
  return rule;
}

void ScheduleService::ScriptPrediction(std::optional<VSS::QueryResult> result) {
  std::lock_guard<std::mutex> lock(mutex_);
  scripted_ = std::move(result);
}

std::vector<VSS::ScheduleQuery> ScheduleService::Queries() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queries_;
}

bool ScheduleService::Known(unsigned long long id) const {
  for (const auto& task : model_->Tasks())
    if (task.TaskId.Id == id) return true;
  return false;
}

// Both checks come before result is touched, so a refused query adds nothing to it.
CommandError ScheduleService::Predict(const VSS::ScheduleQuery& query,
                                      VSS::QueryResult& result) const {
  if (query.TaskId != 0 && !Known(query.TaskId))
    return Refused(static_cast<ErrorType>(BLIface::Protocol::ErrorType::InvalidTaskId),
                   L"no such task");
  const int kind = query.QueryType;
  if (kind != VSS::QueryType::Time && kind != VSS::QueryType::Startup &&
      kind != VSS::QueryType::BaseReload)
    return Refused(static_cast<ErrorType>(BLIface::Protocol::ErrorType::OperationFailed),
                   L"unknown query type");
  const time_t now = std::time(nullptr);
  const time_t begin = query.BeginDate < 0 ? now : static_cast<time_t>(query.BeginDate);
  const std::optional<time_t> end =
      query.EndDate < 0 ? std::nullopt : std::optional<time_t>(query.EndDate);

  std::vector<std::pair<time_t, std::shared_ptr<VSS::ScheduleEvent>>> events;
  for (const auto& task : model_->Tasks()) {
    const unsigned long long id = task.TaskId.Id;
    if (query.TaskId != 0 && id != query.TaskId) continue;
    const VSS::ScheduleSettings rule = Schedule(id);
    std::vector<time_t> dates;
    if (kind == VSS::QueryType::Time)
      dates = PredictStarts(rule, begin, end, end ? kMaxStartsPerTask : 1);
    else if (rule.RuleType == (kind == VSS::QueryType::Startup ? Rule::PS : Rule::BR))
      dates.push_back(0);
    // A task without starts adds no rule either, so each listed rule has at least one event.
    if (dates.empty()) continue;
    // Taken before the push, so it is the position the rule is about to get.
    const auto index = static_cast<unsigned>(result.ScheduleRules.size());
    result.ScheduleRules.push_back(std::make_shared<VSS::ScheduleSettings>(rule));
    for (const time_t date : dates) {
      auto event = std::make_shared<VSS::ScheduleEvent>();
      event->Date = date;
      event->TaskId = id;
      event->RuleIndex = index;
      events.emplace_back(date, event);
    }
  }
  // Stable, so events of equal date, such as the zero dates of a startup query, keep the model's
  // task order.
  std::stable_sort(events.begin(), events.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& e : events) result.Event.push_back(e.second);
  return CommandError();
}

std::optional<fabric::Serialization::ContainerPtr> ScheduleService::Serve(
    const Command& command, const std::optional<BLIface::Settings::CommandError>& refusal) {
  if (command.protocol_id != C::kInterface) return std::nullopt;
  // The refusal comes in the other interface's error type and is rebuilt as the one these replies
  // carry.
  const std::optional<CommandError> refused =
      refusal ? std::optional<CommandError>(CommandError(static_cast<ErrorType>(refusal->Type),
                                                         refusal->Code, refusal->Message))
              : std::nullopt;
  const CommandError unknown_task =
      Refused(static_cast<ErrorType>(BLIface::Protocol::ErrorType::InvalidTaskId), L"no such task");
  switch (command.id) {
    case C::AddSchedule: {
      const auto request = Read<Vigil::Settings::TaskRules>(command);
      CommandError answer = refused.value_or(CommandError());
      // With a refusal given, the model is left unchanged.
      if (!refused) {
        const BLIface::Settings::CommandError set = model_->SetSchedule(request.TaskId.Id,
                                                                        request.Schedule);
        if (set.Type == BLIface::Protocol::ErrorType::InvalidTaskId)
          answer = unknown_task;
        else if (!set.IsOk())
          answer = Refused(static_cast<ErrorType>(set.Type), set.Message);
      }
      return Write(answer);
    }
    case C::GetSchedule: {
      const auto id = Read<Loom::Settings::TaskID>(command);
      Vigil::Settings::TaskRulesAndError answer;
      // Set before the checks, so a refusal names the task as well.
      answer.TaskId = id;
      if (refused)
        answer.Error = *refused;
      else if (!Known(id.Id))
        answer.Error = unknown_task;
      else
        answer.Schedule = Schedule(id.Id);
      return Write(answer);
    }
    case C::PredictSchedule: {
      const auto query = Read<VSS::ScheduleQuery>(command);
      std::optional<VSS::QueryResult> scripted;
      {
        // Held only to log the query and copy the script; Predict then runs without the lock. A
        // refused query is logged too.
        std::lock_guard<std::mutex> lock(mutex_);
        queries_.push_back(query);
        scripted = scripted_;
      }
      Vigil::Settings::QueryResultAndError answer;
      // A refusal wins over the script, and the script over the prediction.
      if (refused)
        answer.Error = *refused;
      else if (scripted)
        answer.Result = *scripted;
      else
        answer.Error = Predict(query, answer.Result);
      return Write(answer);
    }
    default:
      return std::nullopt;
  }
}

}  // namespace Standins
