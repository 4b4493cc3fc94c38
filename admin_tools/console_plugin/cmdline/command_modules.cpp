#include <cstddef>
#include <initializer_list>
#include <utility>

#include "admin_tools/console_plugin/cmdline/cmdline_options.h"
#include "admin_tools/console_plugin/cmdline/detail/arg_parser_impl.h"

namespace {
constexpr bool kRequired = true;
constexpr bool kOptional = false;
// The main option takes every later token as its value.
constexpr bool kHungry = true;
}  // namespace

// Each shape: its component, its options as (position in the option table,
// mandatory in the usage line), the main option first, its free arguments.
// The number before each is the shape's place in the list.
std::vector<CommandDesc> ArgParser::Impl::InitModules() {
  const CmdlineOptions& table = CmdlineOptions::Instance();
  std::vector<CommandDesc> modules;
  modules.reserve(45);
  auto add = [&](ArgParser::Selector selector,
                 std::initializer_list<std::pair<std::size_t, bool>> options,
                 CommandDesc::Type type = CommandDesc::Plain, bool hungry = false) {
    CommandDesc desc(selector);
    for (const auto& [position, mandatory] : options) {
      desc.Add(table[position], CommandDesc::Props().SetMandatory(mandatory));
    }
    desc.SetType(type);
    if (hungry) desc.SetHungry(desc.Name());
    modules.push_back(desc);
  };

  // 1
  add(ArgParser::General, {{3, kRequired}});
  // 2
  add(ArgParser::General, {{4, kRequired}});
  // 3
  add(ArgParser::General, {{5, kRequired}});
  // 4
  add(ArgParser::General, {{6, kRequired}, {52, kOptional}});
  // 5
  add(ArgParser::General, {{7, kRequired}, {53, kRequired}, {54, kOptional}, {55, kOptional}});
  // 6
  add(ArgParser::General, {{8, kRequired}});
  // 7
  add(ArgParser::TaskAndSettings, {{14, kRequired}, {70, kOptional}}, CommandDesc::Plain, kHungry);
  // 8
  add(ArgParser::TaskAndSettings,
      {{15, kRequired}, {56, kRequired}, {52, kOptional}, {57, kOptional}});
  // 9
  add(ArgParser::TaskAndSettings, {{16, kRequired}, {71, kOptional}});
  // 10
  add(ArgParser::TaskAndSettings,
      {{17, kRequired}, {52, kOptional}, {57, kOptional}, {71, kOptional}}, CommandDesc::SetVar);
  // 11
  add(ArgParser::TaskAndSettings,
      {{18, kRequired}, {52, kOptional}, {57, kOptional}, {71, kOptional}}, CommandDesc::GetVar);
  // 12
  add(ArgParser::TaskAndSettings, {{19, kRequired}, {52, kOptional}, {57, kOptional}},
      CommandDesc::SetVar);
  // 13
  add(ArgParser::TaskAndSettings, {{20, kRequired}, {52, kOptional}, {57, kOptional}},
      CommandDesc::GetVar);
  // 14
  add(ArgParser::TaskAndSettings, {{21, kRequired}, {52, kRequired}}, CommandDesc::SetVar);
  // 15
  add(ArgParser::TaskAndSettings, {{22, kRequired}, {52, kRequired}}, CommandDesc::GetVar);
  // 16
  add(ArgParser::TaskAndSettings, {{23, kRequired}});
  // 17
  add(ArgParser::TaskAndSettings,
      {{24, kRequired}, {6, kOptional}, {52, kOptional}, {69, kOptional}, {71, kOptional}});
  // 18
  add(ArgParser::TaskAndSettings, {{25, kRequired}, {71, kOptional}});
  // 19
  add(ArgParser::TaskAndSettings, {{26, kRequired}, {71, kOptional}});
  // 20
  add(ArgParser::TaskAndSettings, {{27, kRequired}, {71, kOptional}});
  // 21
  add(ArgParser::TaskAndSettings, {{28, kRequired}});
  // 22
  add(ArgParser::TaskAndSettings, {{29, kRequired}, {71, kOptional}});
  // 23
  add(ArgParser::TaskAndSettings,
      {{10, kRequired}, {52, kOptional}, {57, kOptional}, {71, kOptional}}, CommandDesc::GetVar);
  // 24
  add(ArgParser::TaskAndSettings,
      {{9, kRequired}, {52, kOptional}, {57, kOptional}, {71, kOptional}}, CommandDesc::SetVar);
  // 25
  add(ArgParser::TaskAndSettings, {{11, kRequired}, {71, kOptional}});
  // 26
  add(ArgParser::TaskAndSettings,
      {{12, kRequired}, {62, kOptional}, {63, kOptional}, {64, kOptional}, {71, kOptional}});
  // 27
  add(ArgParser::TaskAndSettings, {{30, kRequired}, {71, kOptional}});
  // 28
  add(ArgParser::QuarantineBackup, {{32, kRequired}});
  // 29
  add(ArgParser::QuarantineBackup, {{33, kRequired}, {68, kOptional}});
  // 30
  add(ArgParser::QuarantineBackup,
      {{34, kRequired}, {60, kOptional}, {61, kOptional}, {68, kOptional}});
  // 31
  add(ArgParser::QuarantineBackup, {{35, kRequired}});
  // 32
  add(ArgParser::QuarantineBackup, {{36, kRequired}, {58, kOptional}});
  // 33
  add(ArgParser::QuarantineBackup, {{37, kRequired}, {52, kOptional}});
  // 34
  add(ArgParser::QuarantineBackup,
      {{38, kRequired}, {58, kOptional}, {60, kOptional}, {61, kOptional}});
  // 35
  add(ArgParser::QuarantineBackup, {{39, kRequired}});
  // 36
  add(ArgParser::QuarantineBackup,
      {{40, kRequired}, {59, kOptional}, {60, kOptional}, {61, kOptional}});
  // 37
  add(ArgParser::Statistics, {{42, kRequired}, {65, kOptional}, {66, kOptional}});
  // 38
  add(ArgParser::Statistics, {{43, kRequired},
                              {62, kOptional},
                              {63, kOptional},
                              {64, kOptional},
                              {65, kOptional},
                              {66, kOptional},
                              {71, kOptional}});
  // 39
  add(ArgParser::Statistics,
      {{44, kRequired}, {62, kOptional}, {63, kOptional}, {65, kOptional}, {66, kOptional}});
  // 40
  add(ArgParser::Statistics, {{45, kRequired}});
  // 41
  add(ArgParser::EventLog, {{48, kRequired}, {67, kOptional}});
  // 42
  add(ArgParser::EventLog, {{47, kRequired}, {67, kOptional}});
  // 43
  add(ArgParser::EventLog, {{49, kRequired},
                            {60, kOptional},
                            {61, kOptional},
                            {52, kOptional},
                            {57, kOptional},
                            {67, kOptional}});
  // 44
  add(ArgParser::EventLog, {{50, kRequired}, {67, kOptional}});
  // 45
  add(ArgParser::EventLog, {{51, kRequired}});

  return modules;
}
