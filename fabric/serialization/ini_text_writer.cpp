#include "fabric/serialization/ini_text_writer.h"

#include <charconv>
#include <cstdint>
#include <cwchar>
#include <string_view>
#include <utility>
#include <vector>

#include "common_files/control_escape.h"
#include "common_files/conv.h"
#include "fabric/serialization/errors.h"
#include "fabric/text/base64.h"
#include "fabric/text/string_conv.h"

namespace fabric::Serialization::IniFile {

// The levels open from the root down, the innermost last. A level's entry in
// `levels` outlives its closing so that the next level at that depth reuses
// its buffers.
struct TextWriter::State {
  struct Open {
    std::uint64_t serial = 0;  // tells a handle whether its level is still this one
    bool array = false;
    unsigned count = 0;       // items of an array
    unsigned next_item = 0;   // the first item not set yet
    std::string path;         // a container's section path; an array's, its container items'
    std::string item_name;    // an array's name, which each of its simple items' lines carries
    std::string sections;     // a container's section text, held back until it is complete
    std::size_t names_begin = 0;  // where a container's entry names start in `names`
  };

  // Room for the levels and names of a usual structure from the start.
  State(std::string& text, LineBreaks line_breaks) : out(&text), breaks(line_breaks) {
    levels.reserve(4);
    names.reserve(16);
  }

  // Starts a text anew for the next writer of a room, keeping the levels'
  // buffers. The serials go on, so that nothing left of the text before
  // could pass for a level of this one.
  void Restart(std::string& text, LineBreaks line_breaks) {
    out = &text;
    breaks = line_breaks;
    narrow = CommonFiles::conv::WideToNarrow(false);
    open_count = 0;
    names.clear();
    complete = true;
    rooted = false;
  }

  std::string* out;
  LineBreaks breaks;
  CommonFiles::conv::WideToNarrow narrow{false};
  std::vector<Open> levels;
  std::size_t open_count = 0;
  // The entry names of the open containers, outermost first.
  std::vector<const wchar_t*> names;
  std::uint64_t next_serial = 1;
  bool complete = true;
  bool rooted = false;

  // The container that holds the level at `depth` (arrays do not nest).
  std::size_t Holder(std::size_t depth) const {
    return levels[depth - 1].array ? depth - 2 : depth - 1;
  }

  // Where the lines of the container at `depth` go: the root's into the
  // text, every other's into the held-back sections of the container above.
  std::string& LinesOf(std::size_t depth) {
    return depth == 0 ? *out : levels[Holder(depth)].sections;
  }

  // Closes what was opened below `depth` and checks that the level at
  // `depth` is still the one `serial` names.
  void ReachLevel(std::size_t depth, std::uint64_t serial) {
    if (depth >= open_count || levels[depth].serial != serial)
      throw UnsupportedOperationError(__FILE__, __LINE__);
    while (open_count > depth + 1) CloseInnermost();
  }

  void CloseInnermost() {
    const std::size_t depth = open_count - 1;
    Open& level = levels[depth];
    if (level.array) {
      if (level.next_item < level.count) complete = false;
    } else {
      names.resize(level.names_begin);
      LinesOf(depth) += level.sections;
    }
    --open_count;
  }

  // Opens a level below the innermost one; returns its serial.
  std::uint64_t Push(bool array, unsigned count, std::string path, std::string item_name) {
    if (levels.size() == open_count) levels.emplace_back();
    Open& level = levels[open_count++];
    level.serial = next_serial++;
    level.array = array;
    level.count = count;
    level.next_item = 0;
    level.path = std::move(path);
    level.item_name = std::move(item_name);
    level.sections.clear();
    level.names_begin = names.size();
    return level.serial;
  }

  // The container at `depth` takes an entry named `name`: the container
  // would replace an entry of that name in its place, which text already
  // written cannot follow.
  void TakeName(std::size_t depth, const wchar_t* name) {
    const wchar_t* const text = name ? name : L"";
    for (std::size_t i = levels[depth].names_begin; i < names.size(); ++i)
      if (names[i] == text || (names[i][0] == text[0] && std::wcscmp(names[i], text) == 0))
        throw UnsupportedOperationError(__FILE__, __LINE__);
    names.push_back(text);
  }

  // The item `index` of the array at `depth` is about to be set.
  void StartItem(std::size_t depth, unsigned index) {
    Open& array = levels[depth];
    if (index >= array.count)
      throw ArrayElementAccessError(index, ArrayElementAccessError::NotFound, __FILE__, __LINE__);
    if (index < array.next_item) throw UnsupportedOperationError(__FILE__, __LINE__);
    // Items passed over can no longer be set.
    if (index > array.next_item) complete = false;
    array.next_item = index + 1;
  }

  void AppendName(std::string& to, const wchar_t* name) {
    if (name) narrow.Append(name, to);
  }

  // The section path of an entry `name` of the container whose path is
  // `path`: the names from the root, joined by ':'.
  std::string Join(const std::string& path, const wchar_t* name) {
    std::string joined = path;
    if (!path.empty()) joined += ':';
    AppendName(joined, name);
    return joined;
  }

  // ---- Values ----------------------------------------------------------------

  void AppendRun(std::string& to, std::string_view run) { to.append(run); }
  void AppendRun(std::string& to, std::wstring_view run) { narrow.Append(run, to); }

  static std::uint32_t Code(char c) { return static_cast<unsigned char>(c); }
  static std::uint32_t Code(wchar_t c) { return static_cast<std::uint32_t>(c); }

  // `text` between double quotes, a backslash before each quote and
  // backslash, and every control character in its escape
  // (common_files/control_escape.h) when they are escaped.
  template <class Ch>
  void AppendQuoted(std::string& to, std::basic_string_view<Ch> text) {
    to += '"';
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const std::uint32_t c = Code(text[i]);
      const bool control = breaks == LineBreaks::Escape && CommonFiles::IsControlCharacter(c);
      if (!control && c != '"' && c != '\\') continue;
      AppendRun(to, text.substr(run, i - run));
      if (control) {
        CommonFiles::AppendControlEscape(c, to);
      } else {
        to += '\\';
        to += static_cast<char>(c);
      }
      run = i + 1;
    }
    AppendRun(to, text.substr(run));
    to += '"';
  }

  // A text in the locale's encoding, as the container takes it: up to its
  // first NUL, through the wide text it converts to (fabric::Error when it
  // does not). ASCII in a locale that writes ASCII as itself is its own
  // wide text.
  void AppendQuoted(std::string& to, const std::string& text) {
    const std::string_view view(text.c_str());
    if (narrow.AsciiIsItself()) {
      bool ascii = true;
      for (char c : view) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
      if (ascii) return AppendQuoted(to, view);
    }
    const std::wstring wide = text::string_conv<wchar_t, char>(text);
    AppendQuoted(to, std::wstring_view(wide));
  }

  // An unquoted value; one that begins or ends with a quote or blank goes
  // between quotes, without escapes, as the container writes it.
  void AppendOrdinal(std::string& to, std::wstring_view text) {
    const auto needs_quotes = [](wchar_t c) { return c == L'"' || c == L' ' || c == L'\t'; };
    const bool quoted = !text.empty() && (needs_quotes(text.front()) || needs_quotes(text.back()));
    if (quoted) to += '"';
    narrow.Append(text, to);
    if (quoted) to += '"';
  }

  // A char as the wide character the locale gives its byte (NUL stays NUL;
  // fabric::Error for a byte that is no character of its own). One that the
  // reader could not find again unquoted (a blank, a line break, a double
  // quote), and in escaped text any control character, is written as a
  // quoted text.
  void AppendChar(std::string& to, char c) {
    const std::wstring text =
        c == '\0' ? std::wstring(1, L'\0') : text::string_conv<wchar_t, char>(std::string(1, c));
    const bool control = breaks == LineBreaks::Escape && text.size() == 1 &&
                         CommonFiles::IsControlCharacter(Code(text[0]));
    if (text == L" " || text == L"\t" || text == L"\n" || text == L"\"" || control)
      AppendQuoted(to, std::wstring_view(text));
    else
      AppendOrdinal(to, text);
  }

  template <class Number>
  static void AppendNumber(std::string& to, Number value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    to.append(digits, end);
  }

  void AppendValue(std::string& to, char value) { AppendChar(to, value); }
  void AppendValue(std::string& to, unsigned char value) {
    AppendChar(to, static_cast<char>(value));
  }
  void AppendValue(std::string& to, short value) { AppendNumber(to, value); }
  void AppendValue(std::string& to, unsigned short value) { AppendNumber(to, value); }
  void AppendValue(std::string& to, int value) { AppendNumber(to, value); }
  void AppendValue(std::string& to, unsigned int value) { AppendNumber(to, value); }
  void AppendValue(std::string& to, long long value) { AppendNumber(to, value); }
  void AppendValue(std::string& to, unsigned long long value) { AppendNumber(to, value); }
  void AppendValue(std::string& to, const std::string& value) { AppendQuoted(to, value); }
  void AppendValue(std::string& to, const std::wstring& value) {
    AppendQuoted(to, std::wstring_view(value));
  }
  void AppendValue(std::string& to, bool value) { to += value ? "yes" : "no"; }
  void AppendValue(std::string& to, const std::vector<unsigned char>& value) {
    std::string base64;
    text::EncodeBase64(value, base64);
    to += base64;
  }
  // "major.minor", quoted as the text it is in the container.
  void AppendValue(std::string& to, const version_t& value) {
    to += '"';
    AppendNumber(to, value.first);
    to += '.';
    AppendNumber(to, value.second);
    to += '"';
  }
};

namespace {

using State = TextWriter::State;

[[noreturn]] void Unsupported() { throw UnsupportedOperationError(__FILE__, __LINE__); }

// One open container seen as a structure level.
class Level final : public Container {
 public:
  Level(std::shared_ptr<State> state, std::size_t depth, std::uint64_t serial)
      : state_(std::move(state)), depth_(depth), serial_(serial) {}

  bool Exists(const Tag&) const override { Unsupported(); }
  void Set(const Tag& tag, const version_t& version) override { Key(tag, version); }
  void Get(const Tag&, version_t&) const override { Unsupported(); }
  using Container::Set;

#define FABRIC_INI_TEXT_KIND(T)                                     \
  void Set(const Tag& tag, const T& value) override { Key(tag, value); } \
  void Get(const Tag&, T&) const override { Unsupported(); }
  FABRIC_SERIALIZATION_FOR_EACH_KIND(FABRIC_INI_TEXT_KIND)
#undef FABRIC_INI_TEXT_KIND

  ArrayPtr CreateArray(const Tag& tag, unsigned count) override;
  ConstArrayPtr GetArray(const Tag&) const override { Unsupported(); }
  ArrayPtr GetArray(const Tag&) override { Unsupported(); }
  ContainerPtr CreateContainer(const Tag& tag) override {
    Enter(tag);
    State& s = *state_;
    std::string path = s.Join(s.levels[depth_].path, tag.Name());
    std::string& sections = s.levels[depth_].sections;
    sections += '[';
    sections += path;
    sections += "]\n";
    const std::uint64_t serial = s.Push(false, 0, std::move(path), std::string());
    return std::make_shared<Level>(state_, depth_ + 1, serial);
  }
  ConstContainerPtr GetContainer(const Tag&) const override { Unsupported(); }
  ContainerPtr GetContainer(const Tag&) override { Unsupported(); }
  bool GetBinary(std::vector<unsigned char>&, bool) const override { Unsupported(); }

 private:
  void Enter(const Tag& tag) {
    state_->ReachLevel(depth_, serial_);
    state_->TakeName(depth_, tag.Name());
  }

  template <class T>
  void Key(const Tag& tag, const T& value) {
    Enter(tag);
    std::string& to = state_->LinesOf(depth_);
    state_->AppendName(to, tag.Name());
    to += '=';
    state_->AppendValue(to, value);
    to += '\n';
  }

  std::shared_ptr<State> state_;
  std::size_t depth_;
  std::uint64_t serial_;
};

// One open array: its simple items are lines of the container that holds
// it, its container items sections of that container.
class Items final : public Array {
 public:
  Items(std::shared_ptr<State> state, std::size_t depth, std::uint64_t serial, unsigned count)
      : state_(std::move(state)), depth_(depth), serial_(serial), count_(count) {}

  unsigned Size() const override { return count_; }
  using Array::Set;

#define FABRIC_INI_TEXT_KIND(T)                                                 \
  void Set(unsigned index, const T& value) override { Item(index, value); }    \
  void Get(unsigned, T&) const override { Unsupported(); }
  FABRIC_SERIALIZATION_FOR_EACH_KIND(FABRIC_INI_TEXT_KIND)
#undef FABRIC_INI_TEXT_KIND

  // Arrays do not nest in this form.
  ArrayPtr CreateArray(unsigned, unsigned) override { Unsupported(); }
  ConstArrayPtr GetArray(unsigned) const override { Unsupported(); }
  ArrayPtr GetArray(unsigned) override { Unsupported(); }
  ContainerPtr CreateContainer(unsigned index) override {
    Enter(index);
    State& s = *state_;
    std::string path = s.levels[depth_].path;
    std::string& sections = s.levels[depth_ - 1].sections;
    sections += '[';
    sections += path;
    sections += "]\n";
    const std::uint64_t serial = s.Push(false, 0, std::move(path), std::string());
    return std::make_shared<Level>(state_, depth_ + 1, serial);
  }
  ConstContainerPtr GetContainer(unsigned) const override { Unsupported(); }
  ContainerPtr GetContainer(unsigned) override { Unsupported(); }

 private:
  void Enter(unsigned index) {
    state_->ReachLevel(depth_, serial_);
    state_->StartItem(depth_, index);
  }

  template <class T>
  void Item(unsigned index, const T& value) {
    Enter(index);
    State& s = *state_;
    std::string& to = s.LinesOf(depth_ - 1);
    to += s.levels[depth_].item_name;
    to += '=';
    s.AppendValue(to, value);
    to += '\n';
  }

  std::shared_ptr<State> state_;
  std::size_t depth_;
  std::uint64_t serial_;
  unsigned count_;
};

ArrayPtr Level::CreateArray(const Tag& tag, unsigned count) {
  Enter(tag);
  State& s = *state_;
  std::string name;
  s.AppendName(name, tag.Name());
  std::string path = s.Join(s.levels[depth_].path, tag.Name());
  const std::uint64_t serial = s.Push(true, count, std::move(path), std::move(name));
  return std::make_shared<Items>(state_, depth_ + 1, serial, count);
}

}  // namespace

TextWriter::TextWriter(std::string& out, LineBreaks breaks)
    : state_(std::make_shared<State>(out, breaks)) {}

TextWriter::TextWriter(std::string& out, LineBreaks breaks, Room& room) {
  // Only the room holds what the writer before left.
  if (room.state_ && room.state_.use_count() == 1) {
    room.state_->Restart(out, breaks);
  } else {
    room.state_ = std::make_shared<State>(out, breaks);
  }
  state_ = room.state_;
}

TextWriter::~TextWriter() = default;

ContainerPtr TextWriter::Root() {
  if (state_->rooted) Unsupported();
  state_->rooted = true;
  const std::uint64_t serial = state_->Push(false, 0, std::string(), std::string());
  return std::make_shared<Level>(state_, 0, serial);
}

bool TextWriter::Finish() {
  while (state_->open_count > 0) state_->CloseInnermost();
  return state_->complete;
}

}  // namespace fabric::Serialization::IniFile
