/*
 * Folds the three values of an area path into one text cut by colons, and unfolds it again. Save
 * takes path, kind and network name off the front of the storage, has the validator judge them and
 * writes the text; Load cuts the text up, validates the parts and appends them in the same order,
 * so the two directions mirror each other. Translate makes the matching change to a list of field
 * names.
 */
#include "settings/pondix/tag_filter_areapath.h"

#include "common_files/conv.h"
#include "common_files/exception.h"
#include "settings/pondix/settings_validator.h"

namespace Vigil::Settings {

namespace {

using OasAreaPath = BasicAreaPath<OasFamily>;
using Validator = SettingsValidator<OasAreaPath>;

constexpr fabric::Serialization::Tag kFirstTag(1, L"Path");
constexpr fabric::Serialization::Tag kLastTag(3, L"FSName");

// A leading slash makes the whole text a path, so the colons in "/data/a:b:c" are not taken for
// separators.
bool BeginsWithSlash(const std::wstring& value) {
  return !value.empty() && value[0] == AreaPathFilter::SeparatorPath();
}

template <class T>
T Take(AnyStorage& values) {
  // A value of another type throws std::bad_any_cast before the pop, so it stays queued. The
  // storage must not be empty; Save checks the count first.
  T value = std::any_cast<T>(values.front());
  values.pop_front();
  return value;
}

}  // namespace

AreaPathFilter::AreaPathFilter() : TagFilter(kFirstTag, kLastTag) {}

const fabric::Serialization::Tag& AreaPathFilter::Id() {
  static const fabric::Serialization::Tag id(1, L"Path");
  return id;
}

std::optional<std::size_t> AreaPathFilter::GetLocationSecondSeparator(const std::wstring& value) {
  const std::size_t first = value.find(Separator());
  if (first == std::wstring::npos || first + 1 == value.size()) return std::nullopt;
  const std::size_t second = value.find(Separator(), first + 1);
  if (second == std::wstring::npos) return std::nullopt;
  return second;
}

std::wstring AreaPathFilter::GetString(const std::wstring& value,
                                       std::optional<std::size_t> begin,
                                       std::optional<std::size_t> end) {
  // Equal bounds are normal input: "AllShared::" gives begin 10 and end 10, an empty name.
  if (!begin || !end || *begin >= *end) return std::wstring();
  return value.substr(*begin, *end - *begin);
}

std::wstring AreaPathFilter::GetPathString(const std::wstring& value) {
  if (BeginsWithSlash(value)) return value;
  const auto second = GetLocationSecondSeparator(value);
  // In "Mounted:smb:/mnt/a:b" the second colon is at 11, so the path starts at 12 and keeps its
  // own colon.
  return second ? value.substr(*second + 1) : std::wstring();
}

std::wstring AreaPathFilter::GetFSTypeString(const std::wstring& value) {
  if (BeginsWithSlash(value)) return std::wstring();
  // With no colon, find gives npos and substr takes the whole text: "AllShared" is all kind.
  return value.substr(0, value.find(Separator()));
}

std::wstring AreaPathFilter::GetFSNameString(const std::wstring& value) {
  if (BeginsWithSlash(value)) return std::wstring();
  const std::size_t first = value.find(Separator());
  if (first == std::wstring::npos) return std::wstring();
  const auto second = GetLocationSecondSeparator(value);
  // "Mounted:nfs" has no second colon, so the name runs from 8 to the end.
  return GetString(value, first + 1, second ? *second : value.size());
}

bool AreaPathFilter::Translate(const names_type& names, names_type& translated) const {
  if (names.empty()) return false;
  translated.clear();
  // 0 is before the run, 1 inside it, 2 past it. Names met in state 1 are dropped, and "Path" is
  // added once the last one turns up, so a run cut short leaves neither.
  int state = 0;
  for (const std::wstring& name : names) {
    switch (state) {
      case 0:
        if (name == first_.Name())
          state = 1;
        else
          translated.push_back(name);
        break;
      case 1:
        if (name == last_.Name()) {
          state = 2;
          translated.push_back(Id().Name());
        }
        break;
      default:
        translated.push_back(name);
        break;
    }
  }
  return state == 2;
}

void AreaPathFilter::Save(AnyStorage& values, fabric::Serialization::Container& container) const {
  if (values.size() != TagsNumber())
    CF_THROW(CommonFiles::Exception, "BUG: Unexpected storage size");
  const std::wstring path = Take<std::wstring>(values);
  const std::string fs_type = Take<std::string>(values);
  const std::string fs_name = Take<std::string>(values);

  // The constructor does the checking and throws before anything reaches the container.
  const Validator check{
      OasAreaPath(FSType::GetTypeValue(fs_type), FSName::GetTypeValue(fs_name), path)};

  const CommonFiles::conv::ConvertStringW widen;
  std::wstring folded;
  // The rules refuse "any" for Mounted and Shared, so this branch serves Local, written as its
  // path, and the two All kinds, written as their name.
  if (fs_name == FSName::GetTypeName(FSName::any))
    folded = fs_type == FSType::GetTypeName(FSType::Local) ? path : widen(fs_type);
  else
    folded = widen(fs_type) + Separator() + widen(fs_name) + Separator() + path;
  container.Set(Id(), folded);
}

void AreaPathFilter::Load(AnyStorage& values,
                          const fabric::Serialization::Container& container) const {
  std::wstring value;
  container.Get(Id(), value);
  const CommonFiles::conv::ConvertWString narrow;
  std::wstring path = GetPathString(value);
  std::string fs_type = narrow(GetFSTypeString(value));
  std::string fs_name = narrow(GetFSNameString(value));
  // For "/home" the kind and name arrive here as empty texts. Parts are queued after the check, so
  // a refused text adds nothing to the storage.
  const Validator check(fs_type, fs_name, path);
  values.emplace_back(std::move(path));
  values.emplace_back(std::move(fs_type));
  values.emplace_back(std::move(fs_name));
}

}  // namespace Vigil::Settings
