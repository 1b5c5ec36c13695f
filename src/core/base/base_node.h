// The tiny polymorphic bases shared by the program's records: plain and id-carrying nodes.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/vptr_recheck.h"

namespace qor::io {
class istream;
class ostream;
}  // namespace qor::io

namespace qor {

// Root of every record kept in an owning tree container; the container deletes
// its elements through this destructor.
class AvlNode {
 public:
  AvlNode() = default;
  AvlNode(const AvlNode&) = default;
  AvlNode& operator=(const AvlNode&) = default;
  virtual ~AvlNode() = default;
};

// A node that carries a 32-bit id (0 after construction: not yet numbered).
class IdNode : public AvlNode {
 public:
  IdNode() = default;
  explicit IdNode(int32_t id) : id_(id) {}
  ~IdNode() override = default;

  QOR_NO_VPTR_RECHECK int32_t GetId() const { return id_; }
  void SetId(int32_t id) { id_ = id; }

 private:
  int32_t id_ = 0;
};

// A list record that can stream itself; the base form has no fields to stream.
class LinkNode {
 public:
  LinkNode() = default;
  LinkNode(const LinkNode&) = default;
  LinkNode& operator=(const LinkNode&) = default;
  virtual ~LinkNode() = default;

  virtual io::istream& Read(io::istream& in) { return in; }
  virtual io::ostream& Write(io::ostream& out) { return out; }
};

// A list record whose only streamed field is its 32-bit id.
class IdLinkNode : public LinkNode {
 public:
  IdLinkNode() = default;
  explicit IdLinkNode(int32_t id) : id_(id) {}
  ~IdLinkNode() override = default;

  int32_t GetId() const { return id_; }
  void SetId(int32_t id) { id_ = id; }

  io::istream& Read(io::istream& in) override;
  io::ostream& Write(io::ostream& out) override;

  // The same one-int32 form, for other records whose first field is an id
  // (object headers, AI records, menu items, key nodes).
  static io::istream& ReadId(io::istream& in, int32_t& id);
  static io::ostream& WriteId(io::ostream& out, const int32_t& id);

 private:
  int32_t id_ = 0;
};

// Second base of game objects and static data records: renders the object's
// name into text in the form a field code selects.
class ObjectBase {
 public:
  // Appends this object's name to out in the form `code` selects; `escape` is
  // the escape byte of the text template being expanded (0 when none).
  virtual void FormatName(std::string& out, int32_t code, uint8_t escape) const = 0;

 protected:
  ObjectBase() = default;
  ObjectBase(const ObjectBase&) = default;
  ObjectBase& operator=(const ObjectBase&) = default;
  // Never deleted through this base.
  ~ObjectBase() = default;
};

}  // namespace qor
