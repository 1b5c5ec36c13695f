#include "core/base/atomic_file_writer.h"

#include <string>
#include <string_view>

#include "core/base/strstream.h"
#include "os/whole_file.h"

namespace qor::io {

bool WriteFileAtomically(const char* path, const AtomicFileWriter& writer) {
  if (path == nullptr || *path == '\0') return false;
  // The content is gathered in memory and handed to the temporary file that the whole-file writer created
  // exclusively: a classic file stream could only open that name again, through whatever lies there by then.
  return os::WriteWholeFileWith(path, [&writer](const os::WholeFileSink& sink) {
    ostrstream stream;
    if (!writer(&stream) || stream.rdstate() != 0) return false;
    const int size = stream.pcount();
    char* bytes = stream.str();
    // str() froze the buffer; unfrozen, the stream frees it again.
    stream.rdbuf()->freeze(0);
    return size == 0 || sink(std::string_view(bytes, static_cast<size_t>(size)));
  });
}

}  // namespace qor::io
