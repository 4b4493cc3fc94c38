/*
 * Turns calls on container and array handles directly into indented XML, appended to the caller's
 * string. The handles hold no text: each has a depth and a serial and shares one State, whose
 * stack lists the elements still open. A write through a handle first closes whatever is open
 * below its depth, then ends its own start tag if need be, and then adds a complete leaf line or
 * opens a child. Open has to come first, and Finish last, because end tags are written only when
 * an element is closed.
 */
#include "fabric/serialization/xml_indented_writer.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "fabric/serialization/errors.h"
#include "fabric/serialization/format.h"
#include "fabric/serialization/xml_text.h"

namespace fabric::Serialization::ExpatXml {

using namespace text_form;

// The elements open from the document element down, the innermost last.
struct IndentedWriter::State {
  struct Open {
    std::string name;
    std::uint64_t serial;    // tells a handle whether its element is still this one
    // While this is false the start tag in the text still lacks its ">": OpenChild writes only
    // "<name", and the first child or the close decides between ">" and "/>".
    bool has_children = false;
    bool array = false;
    unsigned count = 0;      // items of an array
    unsigned next_item = 0;  // the first item not written yet
  };

  explicit State(std::string& text) : out(text) {}

  std::string& out;
  std::vector<Open> open;
  // Serials only grow, so a later sibling at the same depth never matches the handle of a closed
  // element. The value 1 also tells IndentedWriter::Open that nothing was opened yet.
  std::uint64_t next_serial = 1;

  unsigned LevelOf(std::size_t depth) const { return static_cast<unsigned>(depth); }

  // Closes what was opened below `depth` and checks that the element at
  // `depth` is still the one `serial` names.
  void ReachLevel(std::size_t depth, std::uint64_t serial) {
    // Depth is tested first because it guards the index. Both tests come before any closing, so a
    // refused call leaves the text and the stack as they were.
    if (depth >= open.size() || open[depth].serial != serial)
      throw UnsupportedOperationError(__FILE__, __LINE__);
    while (open.size() > depth + 1) CloseInnermost();
  }

  // Ends the start tag of the element at `depth` before its first child.
  void StartChild(std::size_t depth) {
    if (open[depth].has_children) return;
    out += ">\n";
    open[depth].has_children = true;
  }

  std::string ItemName(std::size_t depth) const {
    return open[depth].name + XmlTextConsts::ArrayElementNamePostfix;
  }

  // Writes the empty items of the array at `depth` up to `index`.
  void FillItems(std::size_t depth, unsigned index) {
    Open& array = open[depth];
    // With nothing to fill the start tag stays unfinished, which lets an array of count 0 end as
    // "<name/>".
    if (array.next_item >= index) return;
    StartChild(depth);
    const std::string item = ItemName(depth);
    for (; array.next_item < index; ++array.next_item)
      WriteLeafLine(item, std::string(), LevelOf(depth + 1), out);
  }

  // The item `index` of the array at `depth` is about to be written.
  void StartItem(std::size_t depth, unsigned index) {
    Open& array = open[depth];
    // Both checks precede the first write. Since index is below count, index + 1 further down
    // cannot overflow.
    if (index >= array.count)
      throw ArrayElementAccessError(index, ArrayElementAccessError::NotFound, __FILE__, __LINE__);
    if (index < array.next_item) throw UnsupportedOperationError(__FILE__, __LINE__);
    // With count 4 and next_item 0, index 1 writes item 0 empty here, and next_item ends as 2.
    FillItems(depth, index);
    // Still needed after FillItems, which returns early without ending the start tag when index
    // equals next_item.
    StartChild(depth);
    array.next_item = index + 1;
  }

  // Opens `name` below the element at `depth`; returns the new element's serial.
  std::uint64_t OpenChild(std::size_t depth, std::string name, bool array, unsigned count) {
    // The parent's start tag must have been ended by StartChild or StartItem before this, or the
    // child would land inside it.
    const unsigned level = LevelOf(depth + 1);
    WriteIndent(level, out);
    out += '<';
    out += name;
    // The push may move the stack's storage, so no reference to an Open may be kept across this
    // call.
    open.push_back(Open{std::move(name), next_serial, false, array, count, 0});
    return next_serial++;
  }

  void CloseInnermost() {
    // The stack must not be empty; ReachLevel and Finish both test its size before calling.
    const std::size_t depth = open.size() - 1;
    // The missing tail items come before the has_children test, because writing them sets that
    // flag. An array of count 4 with next_item 3 gets one more empty item here.
    if (open[depth].array) FillItems(depth, open[depth].count);
    if (open[depth].has_children) {
      WriteIndent(LevelOf(depth), out);
      out += "</";
      out += open[depth].name;
      out += ">\n";
    } else {
      out += "/>\n";
    }
    open.pop_back();
  }
};

namespace {

using State = IndentedWriter::State;

// Being noreturn, it can be the whole body of overrides that have to return a value.
[[noreturn]] void Unsupported() { throw UnsupportedOperationError(__FILE__, __LINE__); }

// One open element seen as a structure level.
class Level final : public Container {
 public:
  Level(std::shared_ptr<State> state, std::size_t depth, std::uint64_t serial)
      : state_(std::move(state)), depth_(depth), serial_(serial) {}

  bool Exists(const Tag&) const override { Unsupported(); }
  void Set(const Tag& tag, const version_t& version) override { Leaf(tag, ToText(version)); }
  void Get(const Tag&, version_t&) const override { Unsupported(); }
  using Container::Set;

// Expands to one Set and Get pair per value kind; each Set reduces its value to text, so Leaf
// handles them all.
#define FABRIC_INDENTED_KIND(T)                                                   \
  void Set(const Tag& tag, const T& value) override { Leaf(tag, ToText(value)); } \
  void Get(const Tag&, T&) const override { Unsupported(); }
  FABRIC_SERIALIZATION_FOR_EACH_KIND(FABRIC_INDENTED_KIND)
#undef FABRIC_INDENTED_KIND

  ArrayPtr CreateArray(const Tag& tag, unsigned count) override;
  ConstArrayPtr GetArray(const Tag&) const override { Unsupported(); }
  ArrayPtr GetArray(const Tag&) override { Unsupported(); }
  ContainerPtr CreateContainer(const Tag& tag) override {
    // Converted before Enter, so that a name whose conversion throws neither closes an element nor
    // writes anything.
    std::string name = NodeName(tag);
    Enter();
    return std::make_shared<Level>(state_, depth_ + 1,
                                   state_->OpenChild(depth_, std::move(name), false, 0));
  }
  ConstContainerPtr GetContainer(const Tag&) const override { Unsupported(); }
  ContainerPtr GetContainer(const Tag&) override { Unsupported(); }
  bool GetBinary(std::vector<unsigned char>&, bool) const override { Unsupported(); }

 private:
  void Enter() {
    // ReachLevel has to run first: it proves that depth_ still indexes this handle's element,
    // which StartChild takes for granted.
    state_->ReachLevel(depth_, serial_);
    state_->StartChild(depth_);
  }
  void Leaf(const Tag& tag, const std::string& text) {
    // The name first: a tag that does not convert writes nothing.
    const std::string name = NodeName(tag);
    Enter();
    WriteLeafLine(name, text, static_cast<unsigned>(depth_ + 1), state_->out);
  }

  std::shared_ptr<State> state_;
  std::size_t depth_;
  std::uint64_t serial_;
};

// One open element seen as an array.
class Items final : public Array {
 public:
  Items(std::shared_ptr<State> state, std::size_t depth, std::uint64_t serial, unsigned count)
      : state_(std::move(state)), depth_(depth), serial_(serial), count_(count) {}

  // Answered from the handle's own copy, so it also works once the array is closed.
  unsigned Size() const override { return count_; }
  using Array::Set;

#define FABRIC_INDENTED_KIND(T)                                                            \
  void Set(unsigned index, const T& value) override { Leaf(index, ToText(value)); }        \
  void Get(unsigned, T&) const override { Unsupported(); }
  FABRIC_SERIALIZATION_FOR_EACH_KIND(FABRIC_INDENTED_KIND)
#undef FABRIC_INDENTED_KIND

  ArrayPtr CreateArray(unsigned index, unsigned count) override {
    // Comes before ItemName, which reads the stack at depth_ without a check of its own.
    Enter(index);
    const std::size_t depth = depth_;
    return std::make_shared<Items>(
        state_, depth + 1, state_->OpenChild(depth, state_->ItemName(depth), true, count), count);
  }
  ConstArrayPtr GetArray(unsigned) const override { Unsupported(); }
  ArrayPtr GetArray(unsigned) override { Unsupported(); }
  ContainerPtr CreateContainer(unsigned index) override {
    Enter(index);
    return std::make_shared<Level>(state_, depth_ + 1,
                                   state_->OpenChild(depth_, state_->ItemName(depth_), false, 0));
  }
  ConstContainerPtr GetContainer(unsigned) const override { Unsupported(); }
  ContainerPtr GetContainer(unsigned) override { Unsupported(); }

 private:
  void Enter(unsigned index) {
    state_->ReachLevel(depth_, serial_);
    // This already counts the item as written, so each caller must write or open it right
    // afterwards.
    state_->StartItem(depth_, index);
  }
  void Leaf(unsigned index, const std::string& text) {
    Enter(index);
    WriteLeafLine(state_->ItemName(depth_), text, static_cast<unsigned>(depth_ + 1), state_->out);
  }

  std::shared_ptr<State> state_;
  std::size_t depth_;
  std::uint64_t serial_;
  unsigned count_;
};

// Defined down here because make_shared needs the complete Items class, which follows Level.
ArrayPtr Level::CreateArray(const Tag& tag, unsigned count) {
  std::string name = NodeName(tag);
  Enter();
  return std::make_shared<Items>(state_, depth_ + 1,
                                 state_->OpenChild(depth_, std::move(name), true, count), count);
}

}  // namespace

IndentedWriter::IndentedWriter(std::string& out) : state_(std::make_shared<State>(out)) {}

// Writes nothing: without a call to Finish, the elements still open keep no end tag.
IndentedWriter::~IndentedWriter() = default;

ContainerPtr IndentedWriter::Open(const std::string& name) {
  // After Finish the stack is empty again, and it is the serial that then still refuses a second
  // document element.
  if (!state_->open.empty() || state_->next_serial != 1) Unsupported();
  // The name goes out as given, without NodeName or escaping, and needs no indentation at level 0.
  state_->out += '<';
  state_->out += name;
  state_->open.push_back(State::Open{name, state_->next_serial, false, false, 0, 0});
  return std::make_shared<Level>(state_, 0, state_->next_serial++);
}

// Closes from the innermost outwards. Afterwards the stack is empty, so writes through old handles
// throw and a second Finish does nothing.
void IndentedWriter::Finish() {
  while (!state_->open.empty()) state_->CloseInnermost();
}

}  // namespace fabric::Serialization::ExpatXml
