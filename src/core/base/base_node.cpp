// Stream forms of the id-carrying list node.
#include "core/base/base_node.h"

#include "core/base/save_stream.h"

namespace qor {

io::istream& IdLinkNode::Read(io::istream& in) { return ReadId(in, id_); }

io::ostream& IdLinkNode::Write(io::ostream& out) { return WriteId(out, id_); }

io::istream& IdLinkNode::ReadId(io::istream& in, int32_t& id) { return ReadInt32(in, &id); }

io::ostream& IdLinkNode::WriteId(io::ostream& out, const int32_t& id) { return WriteInt32(out, id); }

}  // namespace qor
